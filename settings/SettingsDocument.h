#pragma once

#include "settings/XmlText.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>
#include <pugixml.hpp>
#include <string_view>

// config.xml: the pick lists and the time of the last successful request.
//
// Errors are raised as std::runtime_error whose what() is a UTF-8 text for the user (Chinese),
// naming the file, the missing element or the parser's message with line and column.
class SettingsDocument {
public:
    // Reads and parses the file in the encoding it declares, replacing the current content.
    // Comments, processing instructions, the document type, the declaration and the file's line
    // breaks (CR LF or LF) are kept so that a save gives them back. After a failed load the
    // document is empty.
    void load(const QString& fileName);

    const QString& fileName() const { return m_fileName; }
    // The last load failed because the bytes do not read in the file's encoding (or it names
    // an unknown one).
    bool loadFailedOnEncoding() const { return m_loadFailedOnEncoding; }
    pugi::xml_document& document() { return m_document; }

    // The first top-level element named SAMPLE; null when there is none.
    pugi::xml_node root() const;

    // Sets sendDateTime on SAMPLE to `now` in its stored text form and saves the whole document
    // to fileName() atomically, in the encoding it was read in (UTF-8, with the declaration saying
    // so, when a character has no form there): a failed save leaves the old file as it was and
    // raises. After a failed load it writes nothing and raises the load's error again.
    void recordSend(const QDateTime& now, const QLocale& locale);

    // Saves the whole document to fileName() atomically, in the encoding it was read in (UTF-8,
    // with the declaration saying so, when a character has no form there): a failed save leaves
    // the old file as it was and raises. After a failed load it writes nothing and raises.
    void save();

    // The converter the document is written with: the one it was read in, or UTF-8 once a save
    // had to fall back to it.
    const QByteArray& encodingName() const { return m_encoding.converter; }

private:
    void write();

    QString m_fileName;
    pugi::xml_document m_document;
    XmlEncoding m_encoding;
    bool m_crLf = false; // the file's lines end with CR LF
    QString m_loadError; // why the last load failed; empty after a good one
    bool m_loadFailedOnEncoding = false;
};

// First child element of `parent` whose qualified name or local name equals `name`; null when
// there is none (nothing is created).
pugi::xml_node findChildElement(pugi::xml_node parent, std::string_view name);

// As findChildElement, but raises an error that names the missing element.
pugi::xml_node requireChildElement(pugi::xml_node parent, std::string_view name);

// An attribute's value; empty text when the node is null, not an element, or lacks it.
QString attributeText(pugi::xml_node node, const char* name);

// "YYYY/MM/DD HH:MM:SS" with the locale's date and time separators.
QString formatSendDateTime(const QDateTime& localTime, const QLocale& locale);

// Reads a stored sendDateTime back, whatever the locale's date order: the year-first form with
// "/", "-", "." or the locale's own separators, or the locale's short date-time form. nullopt
// when the text is not a date-time.
std::optional<QDateTime> parseSendDateTime(const QString& text, const QLocale& locale);
