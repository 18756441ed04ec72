#include "settings/SettingsDocument.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr unsigned int parseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration;

[[noreturn]] void raise(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

QString shownPath(const QString& fileName) {
    return QDir::toNativeSeparators(fileName);
}

// pugixml reports the byte offset of a parse error; the user needs a line and a column.
struct TextPosition {
    qsizetype line = 1;
    qsizetype column = 1;
};

TextPosition positionOf(const QByteArray& text, qsizetype offset) {
    TextPosition position;
    const qsizetype end = std::min(offset, text.size());
    for (qsizetype i = 0; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(text.at(i));
        if (byte == '\n') {
            ++position.line;
            position.column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            // Count characters, not the continuation bytes of a UTF-8 sequence.
            ++position.column;
        }
    }
    return position;
}

QByteArray readWholeFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.exists())
        raise(u"找不到配置文件：%1"_s.arg(shownPath(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        raise(u"无法读取配置文件：%1\n%2"_s.arg(shownPath(fileName), file.errorString()));
    return file.readAll();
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

bool hasName(const pugi::xml_node& node, std::string_view name) {
    const std::string_view qualified = node.name();
    if (qualified == name)
        return true;
    const auto colon = qualified.find(':');
    return colon != std::string_view::npos && qualified.substr(colon + 1) == name;
}

} // namespace

void SettingsDocument::load(const QString& fileName) {
    m_fileName = fileName;
    m_document.reset();

    const QByteArray content = readWholeFile(fileName);
    const pugi::xml_parse_result result =
        m_document.load_buffer(content.constData(), static_cast<size_t>(content.size()),
                               parseOptions, pugi::encoding_auto);
    if (!result) {
        // pugixml keeps what it parsed before the error; a later save must never write that
        // truncated tree over the file.
        m_document.reset();
        const TextPosition at = positionOf(content, static_cast<qsizetype>(result.offset));
        raise(u"配置文件格式错误：%1\n第 %2 行，第 %3 列：%4"_s.arg(
            shownPath(fileName), QString::number(at.line), QString::number(at.column),
            QString::fromUtf8(result.description())));
    }
}

pugi::xml_node SettingsDocument::root() const {
    return findChildElement(m_document, "SAMPLE");
}

void SettingsDocument::recordSend(const QDateTime& now, const QLocale& locale) {
    pugi::xml_node sample = requireChildElement(m_document, "SAMPLE");
    pugi::xml_attribute stamp = sample.attribute("sendDateTime");
    if (!stamp)
        stamp = sample.append_attribute("sendDateTime");
    stamp.set_value(formatSendDateTime(now, locale).toUtf8().constData());
    save();
}

void SettingsDocument::save() {
    // The text is written as UTF-8 whatever the file was read from; a declaration that named
    // another encoding would make the next load misread every non-ASCII character.
    const pugi::xml_node declaration = m_document.first_child();
    if (declaration.type() == pugi::node_declaration && declaration.attribute("encoding"))
        declaration.attribute("encoding").set_value("UTF-8");

    ByteArrayWriter writer;
    m_document.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);

    // Written beside the old file and renamed over it, so a full disk or a crash leaves either
    // the old or the new document, never a truncated one.
    QSaveFile file(m_fileName);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(writer.bytes()) == writer.bytes().size() && file.commit();
    if (!written)
        raise(u"无法保存配置文件：%1\n%2"_s.arg(shownPath(m_fileName), file.errorString()));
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
