#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How config.xml's bytes become text and back. A byte-order mark decides the encoding, else the
// declaration's encoding, else UTF-8; the file is written back in the encoding it was read in,
// so that every reader, this program included, finds the same text in it.
struct XmlEncoding {
    QByteArray converter = QByteArrayLiteral("UTF-8"); // used for reading and for writing
    QByteArray byteOrderMark;                          // written back as it was found
};

struct DecodedXml {
    QString text;
    XmlEncoding encoding;
};

// The file's text. Raises XmlFault for an encoding without a converter, bytes that are not valid
// in the encoding, or a declaration that does not read back as itself in the encoding it names.
DecodedXml decodeXml(const QByteArray& bytes);

// UTF-8 text (as the XML writer produces it) in `encoding`, byte-order mark first; nullopt when
// a character has no exact form there.
std::optional<QByteArray> encodeXml(const QByteArray& utf8, const XmlEncoding& encoding);
