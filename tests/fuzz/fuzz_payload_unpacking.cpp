// The customers' unpacker: whatever a setup program's payload holds, the install folder ends up
// with all of it and the uninstaller's list, within the bound on what it writes, or with nothing
// of it. An input that begins as a Windows program is a whole setup program; any other is the
// payload's zip, behind a stub and the trailer as the hand-out writes them.

#include "FuzzCheck.h"

#include "maker/handout/PayloadUnpacking.h"
#include "support/HandoutKit.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

QByteArray setupProgramOf(const QByteArray& input) {
    if (input.startsWith("MZ"))
        return input;
    QByteArray image = minimalPe("stub");
    const setup_payload::Trailer trailer{std::uint64_t(image.size()), std::uint64_t(input.size()),
                                         "1"};
    image += input;
    image += QByteArray(qsizetype(setup_payload::paddingBefore(std::uint64_t(image.size()))), '\0');
    image += QByteArray::fromStdString(setup_payload::encodeTrailer(trailer));
    return image;
}

// Every file and folder below `folder`, '/'-separated and relative to it.
std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::u8string name = entry.path().lexically_relative(folder).generic_u8string();
        entries.insert(std::string(name.begin(), name.end()));
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const fs::path setup =
        writeScratchFile(QStringLiteral("setup.exe"), setupProgramOf(input)).toStdU16String();
    const fs::path folder = fs::path(scratchFolder().toStdU16String()) / "install";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string kept = "客户的文件.txt";
    writeScratchFile(QStringLiteral("install/") + QString::fromStdString(kept), "mine");

    const setup_payload::Unpacked installed = setup_payload::installPayload(setup, folder);
    const std::set<std::string> entries = entriesOf(folder);
    if (!installed.problem.empty()) {
        require(installed.files.empty(), "files reported for a refused payload");
        require(entries == std::set<std::string>{kept}, "a refused payload left something behind");
    } else {
        require(!installed.files.empty(), "an installed payload without files");
        std::set<std::string> expected{kept, setup_payload::installedListName};
        std::uint64_t written = 0;
        for (const std::string& file : installed.files) {
            for (std::size_t slash = file.find('/'); slash != std::string::npos;
                 slash = file.find('/', slash + 1))
                expected.insert(file.substr(0, slash));
            expected.insert(file);
            const fs::path path = folder / fs::path(std::u8string(file.begin(), file.end()));
            require(fs::is_regular_file(path), "a listed file is missing");
            written += fs::file_size(path);
        }
        require(entries == expected, "the install folder holds other than the payload");
        const auto trailer = setup_payload::readTrailer(setup);
        require(trailer && written <= trailer->zipSize * setup_payload::largestExpansion,
                "more written than the bound");
    }
    fs::remove_all(folder);
    return 0;
}
