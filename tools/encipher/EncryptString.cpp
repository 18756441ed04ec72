#include "tools/encipher/EncryptString.h"

#include <string>

namespace {

// Says where the character is, never which: the texts are account data, the key a secret.
std::string describe(const char* what, qsizetype position, const char* allowed) {
    return "character " + std::to_string(position + 1) + " of the " + what +
           " cannot be represented: only " + allowed +
           " can be enciphered (Latin-1; no Chinese or other wide characters)";
}

// The stored byte that UnEncryptString turns into `plain`, given the byte stored before it and
// the key character in turn. Deciphering subtracts `previous` when the mixed value is larger and
// adds 255 - previous otherwise, so one of the two sums always lands in 0..255 for plain >= 1.
int storedByte(int plain, int previous, int keyCode) {
    int mixed = plain + previous; // deciphers by the subtracting branch
    if (mixed > 255)
        mixed = plain + previous - 255; // the wrapping branch: mixed <= previous
    return mixed ^ keyCode;
}

} // namespace

void checkEncipherKey(const QString& Key) {
    if (Key.isEmpty())
        throw EncipherError("the key must not be empty");
    for (qsizetype i = 0; i < Key.size(); ++i) {
        if (Key.at(i).unicode() > 255)
            throw EncipherError(describe("key", i, "codes 0 to 255"));
    }
}

QString EncryptString(const QString& Text, const QString& Key, int startValue) {
    if (startValue < 0 || startValue > 255)
        throw EncipherError("the start value must lie between 0 and 255");
    checkEncipherKey(Key);
    if (Text.isEmpty())
        throw EncipherError("an empty text cannot be enciphered: deciphering needs one character");
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t code = Text.at(i).unicode();
        if (code == 0 || code > 255)
            throw EncipherError(describe("text", i, "codes 1 to 255"));
    }

    QString out = QString::number(startValue, 16).rightJustified(2, u'0');
    int previous = startValue;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const int keyCode = Key.at(i % Key.size()).unicode();
        const int stored = storedByte(Text.at(i).unicode(), previous, keyCode);
        out += QString::number(stored, 16).rightJustified(2, u'0');
        previous = stored;
    }
    return out.toUpper();
}
