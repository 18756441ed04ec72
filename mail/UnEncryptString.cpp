#include "mail/UnEncryptString.h"

#include <stdexcept>

namespace {

[[noreturn]] void throwMalformed() {
    throw std::runtime_error("加密文本格式错误，无法解密");
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    throwMalformed();
}

// The pair at a 1-based position: two characters, or the single one left at the end of the text.
int pairValue(const QString& source, qsizetype position) {
    const QStringView pair = QStringView(source).mid(position - 1, 2);
    if (pair.isEmpty())
        throwMalformed();
    int value = 0;
    for (QChar c : pair)
        value = value * 16 + hexDigit(c);
    return value;
}

} // namespace

QString UnEncryptString(const QString& Source, const QString& Key) {
    const qsizetype KeyLen = Key.size();
    if (KeyLen == 0)
        throw std::runtime_error("解密密钥为空");

    int Offset = pairValue(Source, 1);
    qsizetype SrcPos = 3;
    qsizetype KeyPos = 0;
    QString Dest;
    do {
        const int SrcAsc = pairValue(Source, SrcPos);
        KeyPos = KeyPos < KeyLen ? KeyPos + 1 : 1;
        int TmpSrcAsc = SrcAsc ^ Key.at(KeyPos - 1).unicode();
        // The wrap adds 255, not 256, and equality wraps: enciphered values depend on exactly this.
        if (TmpSrcAsc > Offset)
            TmpSrcAsc -= Offset;
        else
            TmpSrcAsc = TmpSrcAsc + 255 - Offset;
        Dest.append(QChar(static_cast<char16_t>(TmpSrcAsc)));
        Offset = SrcAsc;
        SrcPos += 2;
    } while (SrcPos < Source.size());
    return Dest;
}
