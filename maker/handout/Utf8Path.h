#pragma once

#include <filesystem>
#include <string>

// Zip names are UTF-8; paths are wide on Windows. The unpacker's conversions between the two.
namespace setup_payload {

inline std::filesystem::path fromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace setup_payload
