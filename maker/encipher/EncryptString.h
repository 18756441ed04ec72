#pragma once

#include <QString>

#include <stdexcept>

// The maker's side of UnEncryptString: enciphers a text for mail.ini. Every character of Text and
// of Key must have a code from 1 to 255 (Text) or 0 to 255 (Key), and neither may be empty;
// otherwise EncipherError says where the character that cannot be represented is, without
// showing it.
class EncipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws EncipherError when Key cannot serve: empty, or a character beyond code 255.
void checkEncipherKey(const QString& Key);

// Where the first character of Text lies that EncryptString cannot represent (a code outside 1 to
// 255); -1 when there is none.
qsizetype unencipherableAt(const QString& Text);

// startValue (0 to 255) is the first stored byte; any value works, a random one hides repeated
// texts. The result is upper-case hexadecimal, two digits per byte.
QString EncryptString(const QString& Text, const QString& Key, int startValue);
