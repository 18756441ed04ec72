#include "maker/encipher/EncryptString.h"

#include <string>

namespace {

// Says where the character is, never which: the texts are account data, the key a secret. In
// Chinese like the program's messages, in English beside it for the maker's scripts and logs.
std::string describe(const char* whatZh, const char* what, qsizetype position, int lowestCode) {
    const std::string number = std::to_string(position + 1);
    const std::string lowest = std::to_string(lowestCode);
    return std::string(whatZh) + "的第 " + number + " 个字符无法加密：只能用代码 " + lowest +
           " 到 255 的字符（Latin-1，不能有汉字等宽字符） / character " + number + " of the " +
           what + " cannot be represented: only codes " + lowest +
           " to 255 can be enciphered (Latin-1; no Chinese or other wide characters)";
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
        throw EncipherError("密钥不能为空 / the key must not be empty");
    for (qsizetype i = 0; i < Key.size(); ++i) {
        if (Key.at(i).unicode() > 255)
            throw EncipherError(describe("密钥", "key", i, 0));
    }
}

qsizetype unencipherableAt(const QString& Text) {
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t code = Text.at(i).unicode();
        if (code == 0 || code > 255)
            return i;
    }
    return -1;
}

QString EncryptString(const QString& Text, const QString& Key, int startValue) {
    if (startValue < 0 || startValue > 255)
        throw EncipherError(
            "起始值必须在 0 到 255 之间 / the start value must lie between 0 and 255");
    checkEncipherKey(Key);
    if (Text.isEmpty())
        throw EncipherError("空文字无法加密：解密至少需要一个字符 / an empty text cannot be "
                            "enciphered: deciphering needs one character");
    if (const qsizetype at = unencipherableAt(Text); at >= 0)
        throw EncipherError(describe("文字", "text", at, 1));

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
