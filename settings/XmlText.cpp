#include "settings/XmlText.h"

#include "charset/Charset.h"
#include "settings/OutsideText.h"
#include "settings/XmlFault.h"

#include <array>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// Encodings a file announces by its first bytes: a byte-order mark, or "<" or "<?" in UTF-16 or
// UTF-32 without one. The longer patterns come first: FF FE 00 00 is UTF-32's mark, not UTF-16's.
struct Signature {
    QByteArrayView bytes;
    const char* converter;
    bool isByteOrderMark;
};
const std::array signatures = {
    Signature{"\xEF\xBB\xBF", "UTF-8", true},
    Signature{QByteArrayView("\xFF\xFE\x00\x00", 4), "UTF-32LE", true},
    Signature{QByteArrayView("\x00\x00\xFE\xFF", 4), "UTF-32BE", true},
    Signature{"\xFF\xFE", "UTF-16LE", true},
    Signature{"\xFE\xFF", "UTF-16BE", true},
    Signature{QByteArrayView("\x3C\x00\x00\x00", 4), "UTF-32LE", false},
    Signature{QByteArrayView("\x00\x00\x00\x3C", 4), "UTF-32BE", false},
    Signature{QByteArrayView("\x3C\x00\x3F\x00", 4), "UTF-16LE", false},
    Signature{QByteArrayView("\x00\x3C\x00\x3F", 4), "UTF-16BE", false},
};

char16_t unitAt(QByteArrayView text, qsizetype i) {
    return static_cast<uchar>(text[i]);
}

char16_t unitAt(QStringView text, qsizetype i) {
    return text[i].unicode();
}

bool isXmlSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

struct EncodingDeclaration {
    QString name;
    qsizetype offset = 0; // of the name, in units of the text it was found in
};

// The encoding pseudo-attribute of a declaration at the start of the text, read the way the
// parser reads it: white space may come first, and only an attribute named exactly "encoding"
// counts ("xencoding" is another attribute). Works on the raw bytes, to learn which encoding to
// read them in, and on the decoded text, to check that the declaration survived that reading.
template <typename Text> std::optional<EncodingDeclaration> declaredEncoding(Text text) {
    const qsizetype size = text.size();
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < size && isXmlSpace(unitAt(text, i)))
            ++i;
    };
    skipSpace();
    for (const char16_t c : std::u16string_view(u"<?xml")) {
        if (i >= size || unitAt(text, i) != c)
            return std::nullopt;
        ++i;
    }
    if (i >= size || !isXmlSpace(unitAt(text, i)))
        return std::nullopt;
    for (;;) {
        skipSpace();
        QString name;
        while (i < size && !isXmlSpace(unitAt(text, i)) && unitAt(text, i) != u'=' &&
               unitAt(text, i) != u'?' && unitAt(text, i) != u'>') {
            name += QChar(unitAt(text, i));
            ++i;
        }
        skipSpace();
        if (name.isEmpty() || i >= size || unitAt(text, i) != u'=')
            return std::nullopt;
        ++i;
        skipSpace();
        if (i >= size || (unitAt(text, i) != u'"' && unitAt(text, i) != u'\''))
            return std::nullopt;
        const char16_t quote = unitAt(text, i++);
        EncodingDeclaration value{{}, i};
        while (i < size && unitAt(text, i) != quote)
            value.name += QChar(unitAt(text, i++));
        if (i >= size)
            return std::nullopt;
        ++i;
        if (name == u"encoding"_s)
            return value;
    }
}

bool isUtf8(QByteArrayView converter) {
    return charset::sameName(converter, "utf8");
}

QString hexByte(uchar byte) {
    return u"0x"_s + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
}

XmlFault encodingFault(XmlFault fault) {
    fault.encoding = true;
    return fault;
}

// Where the first bad byte lies, in lines and characters of the text before it.
XmlFault badByteFault(QByteArrayView bytes, qsizetype badOffset, const XmlEncoding& encoding,
                      const QString& shownName) {
    const QString description = u"按 %1 编码无法读取的字节 %2"_s.arg(
        outsideText(shownName), hexByte(static_cast<uchar>(bytes[badOffset])));
    if (const std::optional<QString> before =
            charset::decode(bytes.first(badOffset), encoding.converter)) {
        const QByteArray utf8 = before->toUtf8();
        return encodingFault(faultAt(utf8, utf8.size(), description));
    }
    return encodingFault(faultAt(bytes, badOffset, description));
}

} // namespace

DecodedXml decodeXml(const QByteArray& bytes) {
    DecodedXml result;
    QByteArrayView body = bytes;
    QString shownName = u"UTF-8"_s;

    // The first bytes (a signature above) may name the encoding: a declaration is then not read.
    bool knownByFirstBytes = false;
    for (const Signature& signature : signatures) {
        if (!bytes.startsWith(signature.bytes))
            continue;
        result.encoding.converter = signature.converter;
        shownName = QString::fromLatin1(signature.converter);
        if (signature.isByteOrderMark) {
            result.encoding.byteOrderMark = signature.bytes.toByteArray();
            body = body.sliced(signature.bytes.size());
        }
        knownByFirstBytes = true;
        break;
    }

    std::optional<EncodingDeclaration> declaration;
    if (!knownByFirstBytes) {
        declaration = declaredEncoding(body);
        if (declaration) {
            result.encoding.converter = charset::fileConverter(declaration->name.toLatin1());
            shownName = declaration->name;
            if (!charset::isKnown(result.encoding.converter)) {
                throw encodingFault(
                    faultAt(body, declaration->offset,
                            u"未知的编码“%1”"_s.arg(outsideText(declaration->name))));
            }
        }
    }

    // An encoding that is no extension of ASCII (UTF-16 named in a file written byte by byte)
    // turns the declaration itself into other characters.
    if (declaration) {
        const qsizetype end = body.indexOf("?>", declaration->offset);
        const std::optional<QString> head =
            charset::decode(body.first(end < 0 ? body.size() : end + 2), result.encoding.converter);
        const std::optional<EncodingDeclaration> reread =
            head ? declaredEncoding(QStringView(*head)) : std::nullopt;
        if (!reread || reread->name != declaration->name) {
            throw encodingFault(
                faultAt(body, declaration->offset,
                        u"文件内容不是声明的编码“%1”"_s.arg(outsideText(declaration->name))));
        }
    }

    qsizetype badOffset = -1;
    std::optional<QString> text = charset::decode(body, result.encoding.converter, &badOffset);
    if (!text) {
        throw badByteFault(body, qBound<qsizetype>(0, badOffset, body.size() - 1), result.encoding,
                           shownName);
    }
    result.text = *std::move(text);
    return result;
}

std::optional<QByteArray> encodeXml(const QByteArray& utf8, const XmlEncoding& encoding) {
    if (isUtf8(encoding.converter))
        return encoding.byteOrderMark + utf8;
    const std::optional<QByteArray> bytes =
        charset::encode(QString::fromUtf8(utf8), encoding.converter);
    if (!bytes)
        return std::nullopt;
    return encoding.byteOrderMark + *bytes;
}
