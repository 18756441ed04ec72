#include "maker/handout/PayloadUnpacking.h"

#include "maker/handout/StagingFolder.h"
#include "maker/handout/Utf8Path.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string_view>
#include <vector>

namespace setup_payload {

namespace {

namespace fs = std::filesystem;

std::FILE* openForReading(const fs::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

int seekTo(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

std::uint64_t tellOf(std::FILE* file) {
#ifdef _WIN32
    return static_cast<std::uint64_t>(_ftelli64(file));
#else
    return static_cast<std::uint64_t>(ftello(file));
#endif
}

std::string readAt(std::FILE* file, std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    if (seekTo(file, offset) != 0)
        return {};
    bytes.resize(std::fread(bytes.data(), 1, size, file));
    return bytes;
}

// The zip inside the setup program, as minizip sees a file of its own: offsets count from the
// zip's first byte and the file ends where the zip does.
struct Window {
    std::FILE* file = nullptr;
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
};

voidpf windowOpen(voidpf opaque, const void*, int) {
    return opaque;
}
uLong windowRead(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* window = static_cast<Window*>(stream);
    const std::uint64_t left = window->size - std::min(window->position, window->size);
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, left));
    if (seekTo(window->file, window->start + window->position) != 0)
        return 0;
    const std::size_t read = std::fread(buffer, 1, wanted, window->file);
    window->position += read;
    return static_cast<uLong>(read);
}
uLong windowWrite(voidpf, voidpf, const void*, uLong) {
    return 0;
}
ZPOS64_T windowTell(voidpf, voidpf stream) {
    return static_cast<Window*>(stream)->position;
}
long windowSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* window = static_cast<Window*>(stream);
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = window->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = window->size;
    if (base + offset > window->size)
        return -1;
    window->position = base + offset;
    return 0;
}
int windowClose(voidpf, voidpf) {
    return 0;
}
int windowError(voidpf, voidpf stream) {
    return std::ferror(static_cast<Window*>(stream)->file);
}

std::optional<Trailer> trailerOf(std::FILE* file) {
    if (seekTo(file, 0) != 0 || std::fseek(file, 0, SEEK_END) != 0)
        return std::nullopt;
    const std::uint64_t fileSize = tellOf(file);
    const std::string headers = readAt(file, 0, 4096);
    const std::optional<std::uint64_t> end = signedDataEnd(headers, fileSize);
    if (!end)
        return std::nullopt;
    const std::size_t tailSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(*end, trailerSize + alignment - 1));
    return decodeTrailer(readAt(file, *end - tailSize, tailSize), *end);
}

// Whether `text` is UTF-8 as Windows' wide names can hold it: no overlong forms, no surrogates,
// nothing past U+10FFFF. The hand-out writes every name in UTF-8.
bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t at) {
            return static_cast<unsigned char>(text[at]);
        };
        const unsigned char lead = byte(i);
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xc2 ? 0
                                   : lead < 0xe0 ? 2
                                   : lead < 0xf0 ? 3
                                   : lead < 0xf5 ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        char32_t code = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (byte(i + k) & 0x3f);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

// A zip name as a path below the destination, or none when it would lead elsewhere or holds a
// character Windows does not allow in a name (a control character would also end the name
// early on its way to the system).
std::optional<fs::path> safeRelative(const std::string& name) {
    const auto refused = [](unsigned char c) {
        return c < 0x20 ||
               std::string_view("\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
    };
    if (name.empty() || name.front() == '/' || std::any_of(name.begin(), name.end(), refused) ||
        !isUtf8(name))
        return std::nullopt;
    fs::path relative;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        const std::size_t end = std::min(name.find('/', begin), name.size());
        const std::string part = name.substr(begin, end - begin);
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        relative /= fromUtf8(part);
        begin = end + 1;
    }
    return relative;
}

// A refused name as the setup program's details show it: a control character as \xNN.
std::string shownName(const std::string& name) {
    std::string shown;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x20) {
            shown.push_back(c);
            continue;
        }
        const char digits[] = "0123456789abcdef";
        shown += "\\x";
        shown.push_back(digits[(c >> 4) & 0xf]);
        shown.push_back(digits[c & 0xf]);
    }
    return shown;
}

// Writes the current entry to `target`, taking what it writes from `budget`: an entry that
// declares more than is left is refused before a byte is written, and one whose data runs past
// its declaration is stopped where the budget ends.
std::string extractCurrent(unzFile zip, std::uint64_t declaredSize, const fs::path& target,
                           std::uint64_t& budget) {
    if (declaredSize > budget)
        return "payload too large: it would unpack to more than " +
               std::to_string(largestExpansion) + " times its size";
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return "cannot open an entry";
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    std::string problem;
    if (!out)
        problem = "cannot write " + utf8Of(target);
    std::vector<char> buffer(1 << 16);
    int read = 0;
    while (problem.empty() && (read = unzReadCurrentFile(
                                   zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        if (static_cast<std::uint64_t>(read) > budget)
            problem = "payload too large: it unpacks to more than it declares";
        else if (!out.write(buffer.data(), read))
            problem = "cannot write " + utf8Of(target);
        else
            budget -= static_cast<std::uint64_t>(read);
    }
    if (problem.empty() && read < 0)
        problem = "damaged payload";
    // The entry's CRC is checked here, once it has been read to its end.
    if (unzCloseCurrentFile(zip) != UNZ_OK && problem.empty())
        problem = "damaged payload (CRC)";
    out.close();
    if (problem.empty() && !out)
        problem = "cannot write " + utf8Of(target);
    return problem;
}

// A name as Windows compares it, near enough: ASCII letters in either case are the same.
std::string foldedCase(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return name;
}

// Every entry of `zip` below `folder`, in the zip's order, within `budget` bytes. `reserved`
// names a file of the unpacker's own that no entry may take, or is empty. A name twice would
// write one file twice.
Unpacked extractAll(unzFile zip, const fs::path& folder, std::uint64_t budget,
                    const std::string& reserved) {
    Unpacked result;
    std::set<std::string> taken;
    if (!reserved.empty())
        taken.insert(foldedCase(reserved));
    int status = unzGoToFirstFile(zip);
    for (; status == UNZ_OK; status = unzGoToNextFile(zip)) {
        // The name's length first, from the entry's header: minizip leaves a name that fills
        // the buffer without its terminating zero.
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            result.problem = "damaged payload";
            break;
        }
        if (info.size_filename > longestName) {
            result.problem =
                "refused name in payload: " + std::to_string(info.size_filename) + " bytes long";
            break;
        }
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size() + 1),
                                    nullptr, 0, nullptr, 0) != UNZ_OK) {
            result.problem = "damaged payload";
            break;
        }
        const std::optional<fs::path> relative = safeRelative(name);
        if (!relative || !taken.insert(foldedCase(name)).second) {
            result.problem = "refused name in payload: " + shownName(name);
            break;
        }
        result.problem = extractCurrent(zip, info.uncompressed_size, folder / *relative, budget);
        if (!result.problem.empty())
            break;
        result.files.push_back(name);
    }
    // A central directory that ends early is no end of the list.
    if (result.problem.empty() && status != UNZ_END_OF_LIST_OF_FILE)
        result.problem = "damaged payload";
    if (result.problem.empty() && result.files.empty())
        result.problem = "empty payload";
    return result;
}

Unpacked unpack(const fs::path& setup, const fs::path& destination, bool withList) {
    std::FILE* file = openForReading(setup);
    if (!file)
        return {{}, "cannot read " + utf8Of(setup)};
    const std::optional<Trailer> trailer = trailerOf(file);
    if (!trailer) {
        std::fclose(file);
        return {{}, "no payload in " + utf8Of(setup)};
    }
    Window window{file, trailer->zipOffset, trailer->zipSize, 0};
    zlib_filefunc64_def functions{};
    functions.zopen64_file = windowOpen;
    functions.zread_file = windowRead;
    functions.zwrite_file = windowWrite;
    functions.ztell64_file = windowTell;
    functions.zseek64_file = windowSeek;
    functions.zclose_file = windowClose;
    functions.zerror_file = windowError;
    functions.opaque = &window;
    unzFile zip = unzOpen2_64("payload", &functions);
    if (!zip) {
        std::fclose(file);
        return {{}, "damaged payload"};
    }
    StagingFolder staging(destination);
    Unpacked result;
    if (!staging.problem().empty()) {
        result.problem = staging.problem();
    } else {
        // The trailer's size is at most the file's, so this does not overflow.
        result = extractAll(zip, staging.path(), trailer->zipSize * largestExpansion,
                            withList ? installedListName : "");
    }
    unzClose(zip);
    std::fclose(file);
    if (result.problem.empty() && withList) {
        if (writeInstalledList(staging.path() / installedListName, result.files))
            result.files.emplace_back(installedListName);
        else
            result.problem = std::string("cannot write ") + installedListName;
    }
    if (result.problem.empty())
        result.problem = staging.moveIntoPlace(result.files);
    if (withList && result.problem.empty())
        result.files.pop_back();
    if (!result.problem.empty())
        result.files.clear();
    return result;
}

} // namespace

std::optional<Trailer> readTrailer(const fs::path& setup) {
    std::FILE* file = openForReading(setup);
    if (!file)
        return std::nullopt;
    std::optional<Trailer> trailer = trailerOf(file);
    std::fclose(file);
    return trailer;
}

Unpacked unpackPayload(const fs::path& setup, const fs::path& destination) {
    return unpack(setup, destination, false);
}

Unpacked installPayload(const fs::path& setup, const fs::path& destination) {
    return unpack(setup, destination, true);
}

bool writeInstalledList(const fs::path& list, const std::vector<std::string>& files) {
    const auto utf16 = [](const std::string& text) {
        std::u16string out;
        for (const char32_t c : fromUtf8(text).u32string()) {
            if (c >= 0x10000) {
                out.push_back(static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10)));
                out.push_back(static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff)));
            } else {
                out.push_back(c == U'/' ? u'\\' : static_cast<char16_t>(c));
            }
        }
        return out;
    };
    std::vector<std::u16string> lines;
    std::set<std::string> folders;
    for (const std::string& file : files) {
        lines.push_back(utf16(file));
        for (std::size_t slash = file.find('/'); slash != std::string::npos;
             slash = file.find('/', slash + 1))
            folders.insert(file.substr(0, slash));
    }
    std::vector<std::string> deepestFirst(folders.begin(), folders.end());
    std::stable_sort(deepestFirst.begin(), deepestFirst.end(), [](const auto& a, const auto& b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& folder : deepestFirst)
        lines.push_back(utf16(folder) + u"\\");

    std::ofstream out(list, std::ios::binary | std::ios::trunc);
    const auto put = [&](char16_t c) {
        out.put(static_cast<char>(c & 0xff));
        out.put(static_cast<char>(c >> 8));
    };
    put(0xfeff);
    for (const std::u16string& line : lines) {
        for (const char16_t c : line)
            put(c);
        put(u'\r');
        put(u'\n');
    }
    out.close();
    return static_cast<bool>(out);
}

} // namespace setup_payload
