#include "maker/handout/PayloadUnpacking.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

namespace setup_payload {

namespace {

namespace fs = std::filesystem;

fs::path fromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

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

// A zip name as a path below the destination, or none when it would lead elsewhere.
std::optional<fs::path> safeRelative(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos)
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

std::string extractCurrent(unzFile zip, const fs::path& target) {
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return "cannot open an entry";
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    std::string problem;
    if (!out)
        problem = "cannot write " + utf8Of(target);
    char buffer[1 << 16];
    int read = 0;
    while (problem.empty() && (read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
        if (!out.write(buffer, read))
            problem = "cannot write " + utf8Of(target);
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
    Unpacked result;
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
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            result.problem = "damaged payload";
            break;
        }
        const std::optional<fs::path> relative = safeRelative(name);
        if (!relative) {
            result.problem = std::string("refused name in payload: ") + name;
            break;
        }
        result.problem = extractCurrent(zip, destination / *relative);
        if (!result.problem.empty())
            break;
        result.files.emplace_back(name);
    }
    unzClose(zip);
    std::fclose(file);
    if (result.problem.empty() && result.files.empty())
        result.problem = "empty payload";
    return result;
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
