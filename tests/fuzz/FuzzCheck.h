#pragma once

// Shared by the fuzz targets: how a property that does not hold is reported, and where a target
// may write files.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// Aborts, so that libFuzzer keeps the input as a crash file and the corpus replay fails.
[[noreturn]] inline void propertyViolated(const QString& what) {
    std::fprintf(stderr, "property violated: %s\n", what.toUtf8().constData());
    std::abort();
}

inline void require(bool holds, const char* what) {
    if (!holds)
        propertyViolated(QString::fromUtf8(what));
}

// One folder for the whole run, on a memory file system where there is one: a target that saves
// through QSaveFile would otherwise spend its time waiting for the disk.
inline const QString& scratchFolder() {
    static const QTemporaryDir folder = [] {
        const QFileInfo memory(QStringLiteral("/dev/shm"));
        const QString base =
            memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
        return QTemporaryDir(base + QStringLiteral("/sample-request-fuzz-XXXXXX"));
    }();
    static const QString path = folder.path();
    if (!folder.isValid())
        propertyViolated(QStringLiteral("no scratch folder: ") + folder.errorString());
    return path;
}

// Writes `content` as `name` in the scratch folder. QSettings keeps the files it has read and
// reads one again only when its size or time changed: every file written gets a time of its own.
// (A folder of its own would make that cache grow with every input, and libFuzzer would search
// for a leak each time.)
inline QString writeScratchFile(const QString& name, const QByteArray& content) {
    static qint64 written = 0;
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                file.write(content) == content.size() && file.flush() &&
                file.setFileTime(QDateTime::fromMSecsSinceEpoch(++written * 1000),
                                 QFileDevice::FileModificationTime),
            "cannot write a scratch file");
    return path;
}
