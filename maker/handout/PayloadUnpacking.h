#pragma once

#include "maker/handout/SetupPayload.h"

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

// Writes every file of the payload below `destination`, creating folders as needed. A name that
// would lead out of `destination` stops it.
Unpacked unpackPayload(const std::filesystem::path& setup,
                       const std::filesystem::path& destination);

// The list the uninstaller removes: each file, then each folder that holds one (deepest first,
// with a trailing backslash), as UTF-16LE lines with a byte-order mark, which NSIS reads with
// FileReadUTF16LE. The list itself is not in it.
bool writeInstalledList(const std::filesystem::path& list, const std::vector<std::string>& files);

} // namespace setup_payload
