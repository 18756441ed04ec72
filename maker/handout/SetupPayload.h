#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The customers' setup program is the generic setup program of the maker's kit with a payload
// appended: a zip of the program folder (the deployment's settings and the signed uninstaller
// among its files), then a fixed-size trailer that says where the zip lies and which version the
// setup program installs. When the result is signed, the signature's certificate table follows
// the trailer, and the PE header's certificate-table entry says where it begins. Plain C++, so
// that the unpacker inside the setup program shares it without Qt.
namespace setup_payload {

inline constexpr std::size_t trailerSize = 64;
inline constexpr std::size_t versionSize = 32; // ASCII, NUL-padded
// Authenticode pads the signed data to a multiple of 8 before the certificate table.
inline constexpr std::size_t alignment = 8;

struct Trailer {
    std::uint64_t zipOffset = 0;
    std::uint64_t zipSize = 0;
    std::string version; // at most versionSize - 1 printable ASCII characters
};

std::string encodeTrailer(const Trailer& trailer);

// The trailer among the bytes just before `dataEnd` (signedDataEnd); `tail` holds the last
// bytes up to there (at least trailerSize + alignment - 1 of them, or all the file has). None
// when there is none or it points outside the data.
std::optional<Trailer> decodeTrailer(std::string_view tail, std::uint64_t dataEnd);

// Where the data ends that a signature covers: the start of the PE certificate table when the
// file is signed, otherwise the file's size. `headers` holds the file's first bytes (4 KB is
// plenty). None when they are no PE32+ image.
std::optional<std::uint64_t> signedDataEnd(std::string_view headers, std::uint64_t fileSize);

// How many zero bytes go between the zip and the trailer so that stub + zip + padding + trailer
// is a multiple of alignment.
std::size_t paddingBefore(std::uint64_t sizeWithoutPadding);

} // namespace setup_payload
