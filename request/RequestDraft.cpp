#include "request/RequestDraft.h"

#include "request/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const QString versionKey = u"version"_s;
const QString fieldsKey = u"fields"_s;

std::optional<QByteArray> readSmallFile(const QString& fileName) {
    // A FIFO or a device could keep the start waiting: only a regular file is opened.
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() > maxDraftFileSize)
        return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file may have grown since it was looked at.
    QByteArray bytes = file.read(maxDraftFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxDraftFileSize)
        return std::nullopt;
    return bytes;
}

std::optional<RequestTexts> parseDraft(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject draft = document.object();
    const QJsonValue version = draft.value(versionKey);
    const QJsonValue fields = draft.value(fieldsKey);
    if (!version.isDouble() || version.toDouble() != draftFormatVersion || !fields.isObject())
        return std::nullopt;

    RequestTexts texts;
    const QJsonObject values = fields.toObject();
    for (const RequestField& field : requestFields) {
        const QJsonValue value = values.value(field.name);
        if (value.isUndefined())
            continue;
        if (!value.isString())
            return std::nullopt;
        texts.*field.text = value.toString();
    }
    return texts;
}

QByteArray draftJson(const RequestTexts& texts) {
    QJsonObject fields;
    for (const RequestField& field : requestFields)
        fields.insert(field.name, texts.*field.text);
    return QJsonDocument(QJsonObject{{versionKey, draftFormatVersion}, {fieldsKey, fields}})
        .toJson(QJsonDocument::Indented);
}

} // namespace

QString draftFilePath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    // A relative XDG_DATA_HOME is invalid by the XDG rules, which say to ignore it; Qt takes it as
    // it stands, under whatever folder the program was started in.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.isEmpty() && QDir::isRelativePath(dataHome) && folder.startsWith(dataHome))
        folder = QDir::homePath() + u"/.local/share"_s + folder.sliced(dataHome.size());
#endif
    // Never a folder relative to the current one, nor beside the program.
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return {};
    return folder + u"/draft.json"_s;
}

std::optional<RequestTexts> readDraft(const QString& fileName) {
    const std::optional<QByteArray> bytes = readSmallFile(fileName);
    return bytes ? parseDraft(*bytes) : std::nullopt;
}

bool writeDraft(const QString& fileName, const RequestTexts& texts) {
    // What the customer typed concerns nobody else on the computer. Only the folder of the draft
    // itself is made owner-only; those above it are the system's.
    if (!makeOwnerOnlyFolderFor(fileName))
        return false;
    const QByteArray bytes = draftJson(texts);
    QSaveFile file(fileName);
    // As config.xml is written: every byte flushed and checked before the rename, so that a full
    // disk or a crash leaves the previous draft whole. The permissions go on the new file before
    // it takes the draft's place.
    return file.open(QIODevice::WriteOnly) && keepForOwner(file) &&
           file.write(bytes) == bytes.size() && file.flush() &&
           file.error() == QFileDevice::NoError && file.commit();
}
