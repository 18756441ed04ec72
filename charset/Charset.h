#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Conversions between text and named charsets (GB2312, GB18030, GBK, Big5, UTF-16 …) through
// ICU's converters, so that they behave the same whether or not Qt itself was built with ICU.
// Every conversion is exact: a character or byte sequence without a mapping is an error, never a
// substitute, a best fit or a silent drop.
namespace charset {

// True when a converter of that name or alias exists.
bool isKnown(QByteArrayView name);

// The text in the named charset; nullopt when the name is unknown, the text is not valid UTF-16
// or any character has no exact mapping there.
std::optional<QByteArray> encode(QStringView text, QByteArrayView name);

// The text the bytes hold in the named charset; nullopt when the name is unknown or a byte
// sequence is invalid or unmapped there. *badOffset, when given, receives the offset of the first
// bad byte (or -1).
std::optional<QString> decode(QByteArrayView bytes, QByteArrayView name,
                              qsizetype* badOffset = nullptr);

// The text in GB2312 when every character belongs to GB 2312's own repertoire (ASCII, or an
// assigned two-byte EUC-CN cell that reads back as the same character); nullopt otherwise. Converters
// commonly accept more under that name (〇, ℡, ㈱, C1 controls, private use …), as bytes that
// strict GB2312 readers cannot decode.
std::optional<QByteArray> encodeGb2312(QStringView text);

} // namespace charset
