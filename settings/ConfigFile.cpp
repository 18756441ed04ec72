#include "settings/ConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void raise(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

QString shownPath(const QString& fileName) {
    return QDir::toNativeSeparators(fileName);
}

QString tooLarge(const QString& fileName) {
    return u"配置文件过大：%1\n配置文件不能超过 %2 MB"_s.arg(
        shownPath(fileName), QString::number(maxConfigFileSize / (1024 * 1024)));
}

} // namespace

QByteArray readConfigFile(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists())
        raise(u"找不到配置文件：%1"_s.arg(shownPath(fileName)));
    if (!info.isFile())
        raise(u"配置文件不是普通文件：%1"_s.arg(shownPath(fileName)));
    if (info.size() > maxConfigFileSize)
        raise(tooLarge(fileName));

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        raise(u"无法读取配置文件：%1\n%2"_s.arg(shownPath(fileName), file.errorString()));
    // The size may have changed since it was looked at; the limit holds for what is read.
    QByteArray content;
    constexpr qint64 chunkSize = 64 * 1024;
    for (;;) {
        const QByteArray chunk = file.read(chunkSize);
        if (file.error() != QFileDevice::NoError)
            raise(u"无法读取配置文件：%1\n%2"_s.arg(shownPath(fileName), file.errorString()));
        if (chunk.isEmpty())
            return content;
        content += chunk;
        if (content.size() > maxConfigFileSize)
            raise(tooLarge(fileName));
    }
}

void replaceConfigFile(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    // write() only fills a buffer, and commit() renames even when writing out that buffer
    // failed (a full disk gives an empty file that way): every byte must be flushed and the
    // file free of errors before the rename. Without commit() the old file stays untouched.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
                         file.flush() && file.error() == QFileDevice::NoError && file.commit();
    if (!written)
        raise(u"无法保存配置文件：%1\n%2"_s.arg(shownPath(fileName), file.errorString()));
}
