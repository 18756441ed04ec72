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
// assigned two-byte EUC-CN cell that reads back as the same character); nullopt otherwise.
// Converters commonly accept more under that name (〇, ℡, ㈱, C1 controls, private use …), as bytes
// that strict GB2312 readers cannot decode.
std::optional<QByteArray> encodeGb2312(QStringView text);

// True when both name the same charset the way converters match names: case and punctuation do
// not count ("EUC-CN" and "euccn" are one name).
bool sameName(QByteArrayView a, QByteArrayView b);

// What a text declared as GB2312 is read as. Few writers keep to GB 2312 under that name: Chinese
// Windows and its editors write code page 936 (GBK), mailers GBK or GB18030. Those two read some
// eighty cells differently (GBK gives private-use characters where GB18030 has the euro sign at
// A2E3 and radicals and rare hanzi in row FE), and only GBK takes the single bytes 80 and FF.
// A file read and written back (config.xml) goes by GBK, like the editor that wrote it: every
// character reads as that editor shows it, and the file is written back in bytes it reads again.
// A mail is only read: when its declared charset rejects its bytes, GB18030, which holds every
// character of both, reads it rather than lose the request; in those cells a mail may therefore
// read otherwise than config.xml would.

// The converter for a file that declares `name`: GBK for the names of GB2312 (GB2312, csGB2312,
// EUC-CN), `name` itself for any other.
QByteArray fileConverter(QByteArrayView name);

// The converter that reads a mail whose bytes its declared charset `name` rejects: GB18030 for
// the names of GB2312 and GBK (GBK, x-gbk); nullopt for any other.
std::optional<QByteArray> mailFallbackConverter(QByteArrayView name);

} // namespace charset
