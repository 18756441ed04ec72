#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

// What the parser accepts in config.xml but would change the content, hang or swamp a later
// save. Each check raises XmlFault at the place of the first problem.

// Elements nested deeper than this are refused; the format itself uses four levels.
constexpr int maxNestingDepth = 256;

// U+0000 ends every string in the parsed tree: whatever followed it would be lost on save.
void checkNoNulCharacter(const QByteArray& utf8);

// A character reference to no character (0, a surrogate, beyond U+10FFFF) cuts a value short or
// leaves bytes that are not UTF-8. `utf8` is the text `parseOptions` parse.
void checkCharacterReferences(const QByteArray& utf8, unsigned int parseOptions);

void checkNesting(const pugi::xml_document& document, const QByteArray& utf8);

// The parser's verdict in a few Chinese words.
QString parseStatusText(pugi::xml_parse_status status);
