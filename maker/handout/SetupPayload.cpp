/*
 * Converts a Trailer to a fixed 64-byte record and back, and finds where in a PE file that record
 * has to end. To read one, signedDataEnd first gives the end of the signed data from the file's
 * headers, then decodeTrailer searches backwards from there. To write one, paddingBefore gives the
 * gap after the zip, and encodeTrailer the record that follows it. Encoder and decoder share one
 * layout: magic, version, zip offset, zip size.
 */
#include "maker/handout/SetupPayload.h"

#include <algorithm>

namespace setup_payload {

namespace {

// These 16 bytes, versionSize (32) and two 8-byte numbers add up to trailerSize, 64; changing one
// part means changing the total. The explicit length keeps the terminating NUL out.
constexpr std::string_view magic{"SampleRequestPL1", 16};

// Lowest byte first whatever the machine's byte order, so 0x0102 is stored as 02 01 and six zeros;
// getU64 reverses it.
void putU64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Reads from the highest byte down. The cast to unsigned char keeps a byte such as 0xff from being
// sign-extended over the bits already gathered. The caller guarantees that at + 8 bytes exist.
std::uint64_t getU64(std::string_view in, std::size_t at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + i]);
    return value;
}

std::uint32_t getU32(std::string_view in, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + i]);
    return value;
}

std::uint16_t getU16(std::string_view in, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(in[at]) |
                                      (static_cast<unsigned char>(in[at + 1]) << 8));
}

} // namespace

std::string encodeTrailer(const Trailer& trailer) {
    std::string out(magic);
    // Cut to 31 characters so that at least one NUL always follows, padding the field to exactly
    // 32.
    std::string version = trailer.version.substr(0, versionSize - 1);
    version.resize(versionSize, '\0');
    out += version;
    putU64(out, trailer.zipOffset);
    putU64(out, trailer.zipSize);
    return out;
}

std::optional<Trailer> decodeTrailer(std::string_view tail, std::uint64_t dataEnd) {
    // A signer may have added up to alignment - 1 zero bytes after the trailer.
    for (std::size_t padding = 0; padding < alignment && padding + trailerSize <= tail.size();
         ++padding) {
        const std::size_t start = tail.size() - padding - trailerSize;
        const std::string_view found = tail.substr(start, trailerSize);
        if (found.substr(0, magic.size()) != magic)
            continue;
        // Only zero bytes may follow the record. Anything else ends the search instead of trying a
        // larger padding.
        if (tail.find_first_not_of('\0', start + trailerSize) != std::string_view::npos)
            return std::nullopt;
        Trailer trailer;
        const std::string_view version = found.substr(magic.size(), versionSize);
        trailer.version = std::string(version.substr(0, version.find('\0')));
        trailer.zipOffset = getU64(found, magic.size() + versionSize);
        trailer.zipSize = getU64(found, magic.size() + versionSize + 8);
        // This may wrap around for a small dataEnd, but the first test below then rejects the
        // trailer before the value is used.
        const std::uint64_t trailerStart = dataEnd - padding - trailerSize;
        // The size is compared with the room left after the offset, because zipOffset + zipSize
        // could overflow. With trailerStart 1000 and offset 900, a size of 100 passes and 101
        // fails.
        if (dataEnd < padding + trailerSize || trailer.zipOffset > trailerStart ||
            trailer.zipSize > trailerStart - trailer.zipOffset)
            return std::nullopt;
        if (!std::all_of(trailer.version.begin(), trailer.version.end(),
                         [](char c) { return c >= 0x20 && c < 0x7f; }))
            return std::nullopt;
        return trailer;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> signedDataEnd(std::string_view headers, std::uint64_t fileSize) {
    if (headers.size() < 0x40 || headers.substr(0, 2) != "MZ")
        return std::nullopt;
    const std::uint32_t pe = getU32(headers, 0x3c);
    // Signature, file header (20 bytes), optional header up to the data directories (112 bytes
    // for PE32+), then the certificate table's entry, the fifth.
    const std::size_t optional = std::size_t{pe} + 4 + 20;
    const std::size_t entry = optional + 112 + 4 * 8;
    // The length test comes first: it also proves that pe lies within headers, so substr cannot
    // throw.
    if (entry + 8 > headers.size() || headers.substr(pe, 4) != std::string_view("PE\0\0", 4) ||
        getU16(headers, optional) != 0x20b)
        return std::nullopt;
    const std::uint32_t tableOffset = getU32(headers, entry);
    const std::uint32_t tableSize = getU32(headers, entry + 4);
    // An empty entry means that the file is unsigned, so its data runs to the end.
    if (tableSize == 0)
        return fileSize;
    if (tableOffset > fileSize)
        return std::nullopt;
    return tableOffset;
}

std::size_t paddingBefore(std::uint64_t sizeWithoutPadding) {
    // For 1001 bytes: 1065 % 8 is 1, so 7 zeros bring the total to 1072. The outer modulus turns 8
    // into 0 when nothing is missing.
    return static_cast<std::size_t>((alignment - (sizeWithoutPadding + trailerSize) % alignment) %
                                    alignment);
}

} // namespace setup_payload
