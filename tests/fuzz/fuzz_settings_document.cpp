// config.xml as any bytes. What loads must, after a recorded send, save and load again to the
// same pick lists, the same cities of every province, the recorded send time and the same other
// content; a load that fails leaves nothing behind, and a send that cannot be recorded leaves the
// file as it was.

#include "FuzzCheck.h"

#include "settings/SettingsDocument.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// What the program reads of the document: the stored send time, the five pick lists and, for
// every child of CBB_REGION in order, the province it belongs to and its cities. A missing
// element reads as a null text.
struct Content {
    std::optional<QDateTime> sendTime;
    std::array<QString, 5> lists;
    QList<QStringList> regions;
    QByteArray rest; // everything but the declaration and sendDateTime, byte for byte

    bool operator==(const Content&) const = default;
};

const QLocale& locale() {
    static const QLocale chinese(QLocale::Chinese, QLocale::China);
    return chinese;
}

QByteArray rawText(const pugi::xml_node& node) {
    struct Writer final : pugi::xml_writer {
        QByteArray bytes;
        void write(const void* data, size_t size) override {
            bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        }
    } writer;
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

Content contentOf(SettingsDocument& settings) {
    Content content;
    const pugi::xml_node root = settings.root();
    content.sendTime = parseSendDateTime(attributeText(root, "sendDateTime"), locale());

    const pugi::xml_node lists = findChildElement(root, "COMBOBOXS");
    const std::array<const char*, 5> names = {"CBB_MODEL", "CBB_PERSON", "CBB_PURPOSE", "CBB_DUTY",
                                              "CBB_REGION"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const pugi::xml_node list = findChildElement(lists, names[i]);
        content.lists[i] = list ? attributeText(list, "items") : QString();
    }
    for (const pugi::xml_node region : findChildElement(lists, "CBB_REGION").children())
        content.regions << QStringList{attributeText(region, "parentText"),
                                       attributeText(region, "items")};

    for (const pugi::xml_node node : settings.document().children()) {
        if (node.type() == pugi::node_declaration)
            continue;
        if (node == root) {
            pugi::xml_document copy;
            pugi::xml_node sample = copy.append_copy(node);
            sample.remove_attribute("sendDateTime");
            content.rest += rawText(sample);
        } else {
            content.rest += rawText(node);
        }
    }
    return content;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    require(file.open(QIODevice::ReadOnly), "cannot read config.xml back");
    return file.readAll();
}

QString describe(const Content& content) {
    QString text = content.sendTime ? content.sendTime->toString(Qt::ISODate) : u"no time"_s;
    for (const QString& list : content.lists)
        text += u"\n  list: "_s + (list.isNull() ? u"(missing)"_s : list);
    for (const QStringList& region : content.regions)
        text += u"\n  region: "_s + region.join(u" -> "_s);
    return text + u"\n  rest: "_s + QString::fromUtf8(content.rest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = scratchFolder() + u"/config.xml"_s;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    file.write(input) == input.size(),
                "cannot write config.xml");
    }

    SettingsDocument settings;
    try {
        settings.load(path);
    } catch (const std::runtime_error&) {
        require(!settings.document().first_child(), "a failed load left content behind");
        return 0;
    }
    Content before = contentOf(settings);

    // A time that can be stored is recorded as it is, so that a reload must give it back exactly;
    // otherwise any time will do.
    const QDateTime sent =
        before.sendTime.value_or(QDateTime(QDate(2024, 5, 6), QTime(10, 30, 15)));
    try {
        settings.recordSend(sent, locale());
    } catch (const std::runtime_error&) {
        require(!settings.root(), "a document with SAMPLE could not record a send");
        require(fileBytes(path) == input, "a send that could not be recorded changed the file");
        return 0;
    }
    before.sendTime = sent;

    SettingsDocument reloaded;
    try {
        reloaded.load(path);
    } catch (const std::runtime_error& error) {
        propertyViolated(u"the saved file does not load: "_s + QString::fromUtf8(error.what()));
    }
    const Content after = contentOf(reloaded);
    if (after != before) {
        propertyViolated(u"saved and loaded again, the content changed\nbefore: "_s +
                         describe(before) + u"\nafter: "_s + describe(after));
    }
    return 0;
}
