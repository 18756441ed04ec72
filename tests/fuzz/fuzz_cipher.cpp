// The cipher of mail.ini's account values: whatever the maker's tool enciphers must decipher to
// the same text, with upper- or lower-case digits, and the tool must refuse exactly the texts and
// keys it cannot represent.

#include "FuzzCheck.h"

#include "mail/UnEncryptString.h"
#include "maker/encipher/EncryptString.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

// Wide texts take two bytes a character (little-endian), narrow ones one (Latin-1), so that the
// fuzzer reaches both the full range and, often, texts the cipher can hold.
QString textOf(const std::uint8_t* data, std::size_t size, bool wide) {
    QString text;
    if (wide) {
        for (std::size_t i = 0; i + 1 < size; i += 2)
            text += QChar(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    } else {
        for (std::size_t i = 0; i < size; ++i)
            text += QChar(static_cast<char16_t>(data[i]));
    }
    return text;
}

bool representable(const QString& text, char16_t lowest) {
    return std::all_of(text.begin(), text.end(),
                       [lowest](QChar c) { return c.unicode() >= lowest && c.unicode() <= 255; });
}

bool isUpperHex(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Byte 0: the start value; byte 1: the key's length in characters (low 7 bits) and whether
    // key and text are wide (high bit); then the key, then the text.
    if (size < 2)
        return 0;
    const int startValue = data[0];
    const bool wide = (data[1] & 0x80) != 0;
    const std::size_t keyBytes = std::min<std::size_t>((data[1] & 0x7F) * (wide ? 2 : 1), size - 2);
    const QString key = textOf(data + 2, keyBytes, wide);
    const QString text = textOf(data + 2 + keyBytes, size - 2 - keyBytes, wide);

    const bool valid =
        !key.isEmpty() && !text.isEmpty() && representable(key, 0) && representable(text, 1);
    QString enciphered;
    try {
        enciphered = EncryptString(text, key, startValue);
    } catch (const EncipherError&) {
        require(!valid, "a text the cipher can hold was refused");
        return 0;
    }
    require(valid, "a text or key the cipher cannot hold was enciphered");
    require(enciphered.size() == 2 * (text.size() + 1) && isUpperHex(enciphered),
            "the enciphered text is not two upper-case hexadecimal digits a character");
    require(enciphered.left(2).toInt(nullptr, 16) == startValue,
            "the enciphered text does not start with the start value");

    try {
        require(UnEncryptString(enciphered, key) == text, "deciphering does not give the text");
        require(UnEncryptString(enciphered.toLower(), key) == text,
                "lower-case digits decipher to another text");
    } catch (const std::runtime_error& error) {
        propertyViolated(QStringLiteral("an enciphered text does not decipher: ") +
                         QString::fromUtf8(error.what()));
    }
    return 0;
}
