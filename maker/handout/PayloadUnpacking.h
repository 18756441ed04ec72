#pragma once

#include "maker/handout/SetupPayload.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Reading a customers' setup program's payload back: what the unpacker inside the setup program
// does at install time, and what the tests check a hand-out by. Plain C++ and minizip, no Qt.
namespace setup_payload {

// The trailer of the setup program at `setup`, wherever a signature put it.
std::optional<Trailer> readTrailer(const std::filesystem::path& setup);

struct Unpacked {
    std::vector<std::string> files; // '/'-separated, as in the zip, in its order
    std::string problem;            // empty on success
};

// What a payload may make the unpacker write. Our names are short; deflate packs at most about
// 1 000 bytes into one, and a program folder packs about 3 into one.
inline constexpr std::size_t longestName = 512;        // bytes of UTF-8
inline constexpr std::uint64_t largestExpansion = 100; // bytes written for each byte of the zip

// The uninstaller's list, beside the files it names.
inline constexpr char installedListName[] = "Uninstall.lst";

// Writes every file of the payload below `destination`, creating folders as needed. The files
// go to a staging folder inside `destination` first and are moved into place once all of them
// are written, so that a payload refused half-way leaves nothing of it there. Refused: a name
// that would lead out of `destination`, one longer than longestName, not UTF-8 or holding a
// character Windows does not allow in a name, a name twice, more bytes in all than
// largestExpansion times the zip's size, a damaged entry or zip.
Unpacked unpackPayload(const std::filesystem::path& setup,
                       const std::filesystem::path& destination);

// The same, with the uninstaller's list (writeInstalledList) as installedListName, in place
// with the files or not at all: what the setup program's unpacker does.
Unpacked installPayload(const std::filesystem::path& setup,
                        const std::filesystem::path& destination);

// The list the uninstaller removes: each file, then each folder that holds one (deepest first,
// with a trailing backslash), as UTF-16LE lines with a byte-order mark, which NSIS reads with
// FileReadUTF16LE. The list itself is not in it.
bool writeInstalledList(const std::filesystem::path& list, const std::vector<std::string>& files);

} // namespace setup_payload
