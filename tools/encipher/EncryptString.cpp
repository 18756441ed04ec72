#include "tools/encipher/EncryptString.h"

#include <string>

namespace {

std::string describe(const char* what, qsizetype position, char16_t code) {
    return std::string(what) + " character " + std::to_string(position + 1) + " (U+" +
           QString::number(code, 16).toUpper().rightJustified(4, u'0').toStdString() +
           ") cannot be represented: only codes 1 to 255 can be enciphered";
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

QString EncryptString(const QString& Text, const QString& Key, int startValue) {
    if (startValue < 0 || startValue > 255)
        throw EncipherError("the start value must lie between 0 and 255");
    if (Key.isEmpty())
        throw EncipherError("the key must not be empty");
    if (Text.isEmpty())
        throw EncipherError("an empty text cannot be enciphered: deciphering needs one character");
    for (qsizetype i = 0; i < Key.size(); ++i) {
        if (Key.at(i).unicode() > 255)
            throw EncipherError(describe("key", i, Key.at(i).unicode()));
    }
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t code = Text.at(i).unicode();
        if (code == 0 || code > 255)
            throw EncipherError(describe("text", i, code));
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
