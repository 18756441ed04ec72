#include "settings/SettingsDocument.h"

#include "settings/ConfigFile.h"
#include "settings/XmlChecks.h"
#include "settings/XmlFault.h"

#include <QDir>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr unsigned int parseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi |
                                      pugi::parse_declaration | pugi::parse_doctype;

[[noreturn]] void raise(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

class ByteArrayWriter final : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override {
        m_bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray utf8Text(const pugi::xml_document& document, bool crLf) {
    ByteArrayWriter writer;
    // A file that had no declaration gets none: only the one read, if any, is written back.
    document.save(writer, "\t", pugi::format_default | pugi::format_no_declaration,
                  pugi::encoding_utf8);
    // The parser turns every line break into LF, and the writer writes LF: a file written on
    // Windows gets its CR LF back, between elements and in a comment alike. (A line break in an
    // attribute's value is written as a reference, which stays as it is.) A processing
    // instruction keeps the CR LF it was read with: that one stays a single break.
    if (!crLf)
        return writer.bytes();
    return QByteArray(writer.bytes()).replace("\r\n", "\n").replace("\n", "\r\n");
}

// The line breaks of the file as read are those of its first line.
bool endsLinesWithCrLf(const QString& text) {
    const qsizetype newline = text.indexOf(u'\n');
    return newline > 0 && text.at(newline - 1) == u'\r';
}

bool hasName(const pugi::xml_node& node, std::string_view name) {
    const std::string_view qualified = node.name();
    if (qualified == name)
        return true;
    const auto colon = qualified.find(':');
    return colon != std::string_view::npos && qualified.substr(colon + 1) == name;
}

bool readsBackAs(const QByteArray& bytes, const QByteArray& utf8) {
    try {
        return decodeXml(bytes).text == QString::fromUtf8(utf8);
    } catch (const XmlFault&) {
        return false;
    }
}

// Parses the decoded text; raises XmlFault where the parser or a check found a problem.
void parseInto(pugi::xml_document& document, const QByteArray& utf8) {
    checkNoNulCharacter(utf8);
    checkCharacterReferences(utf8, parseOptions);
    const pugi::xml_parse_result result = document.load_buffer(
        utf8.constData(), static_cast<size_t>(utf8.size()), parseOptions, pugi::encoding_utf8);
    if (!result)
        throw faultAt(utf8, static_cast<qsizetype>(result.offset), parseStatusText(result.status));
    checkNesting(document, utf8);
}

} // namespace

void SettingsDocument::load(const QString& fileName) {
    m_fileName = fileName;
    m_document.reset();
    m_encoding = {};
    m_crLf = false;
    m_loadError.clear();
    m_loadFailedOnEncoding = false;

    try {
        const QByteArray content = readConfigFile(fileName);
        try {
            DecodedXml decoded = decodeXml(content);
            parseInto(m_document, decoded.text.toUtf8());
            m_encoding = decoded.encoding;
            m_crLf = endsLinesWithCrLf(decoded.text);
        } catch (const XmlFault& fault) {
            // The parser keeps what it read before the error; a later save must never write that
            // truncated tree over the file.
            m_document.reset();
            m_loadFailedOnEncoding = fault.encoding;
            raise(u"配置文件格式错误：%1\n第 %2 行，第 %3 列：%4"_s.arg(
                QDir::toNativeSeparators(fileName), QString::number(fault.line),
                QString::number(fault.column), fault.description));
        }
    } catch (const std::runtime_error& error) {
        // Kept for recordSend: the element is not missing, the file could not be read.
        m_loadError = QString::fromUtf8(error.what());
        throw;
    }
}

pugi::xml_node SettingsDocument::root() const {
    return findChildElement(m_document, "SAMPLE");
}

void SettingsDocument::recordSend(const QDateTime& now, const QLocale& locale) {
    if (!m_loadError.isEmpty())
        raise(u"无法记录本次发送的时间：配置文件无法读取。\n"_s + m_loadError);
    pugi::xml_node sample = requireChildElement(m_document, "SAMPLE");
    pugi::xml_attribute stamp = sample.attribute("sendDateTime");
    if (!stamp)
        stamp = sample.append_attribute("sendDateTime");
    stamp.set_value(formatSendDateTime(now, locale).toUtf8().constData());
    write();
}

void SettingsDocument::save() {
    // A document that did not load is empty: written, it would wipe out the maker's file.
    if (!m_loadError.isEmpty())
        raise(u"无法保存：配置文件无法读取。\n"_s + m_loadError);
    if (m_fileName.isEmpty())
        raise(u"无法保存：还没有读取配置文件。"_s);
    write();
}

void SettingsDocument::write() {
    const QByteArray utf8 = utf8Text(m_document, m_crLf);
    std::optional<QByteArray> bytes = encodeXml(utf8, m_encoding);
    if (!bytes || !readsBackAs(*bytes, utf8)) {
        // A character the file's encoding lacks, or a declaration that the saved file would
        // read in another encoding than the one it was read in (one that stood behind other
        // content and was ignored, and now comes first): UTF-8 has every character, and the
        // declaration must say so for the file to read back the same.
        if (const pugi::xml_node first = m_document.first_child();
            first.type() == pugi::node_declaration)
            first.attribute("encoding").set_value("UTF-8");
        m_encoding = {};
        bytes = encodeXml(utf8Text(m_document, m_crLf), m_encoding);
    }
    replaceConfigFile(m_fileName, *bytes);
}

pugi::xml_node findChildElement(pugi::xml_node parent, std::string_view name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && hasName(child, name))
            return child;
    }
    return {};
}

pugi::xml_node requireChildElement(pugi::xml_node parent, std::string_view name) {
    const pugi::xml_node found = findChildElement(parent, name);
    if (!found) {
        raise(u"配置文件中缺少元素：%1"_s.arg(
            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
    }
    return found;
}

QString attributeText(pugi::xml_node node, const char* name) {
    if (node.type() != pugi::node_element)
        return {};
    return QString::fromUtf8(node.attribute(name).value());
}
