/*
 * Packs files into a zip through minizip, reading them with Qt. zipItemsOf lists a folder as
 * items, writeZip opens the archive and passes them one by one to addItem, which streams each file
 * into its own entry. Errors travel upwards as text, an empty string meaning success; the first
 * one stops the loop, and the archive is then closed and deleted.
 */
#include "maker/handout/ZipWriting.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <minizip/zip.h>
#ifdef Q_OS_WIN
#include <minizip/iowin32.h>
#endif

#include <algorithm>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// General purpose flag 11: the entry's name is UTF-8.
constexpr uLong utf8Names = 1u << 11;

// Carries over the file's modification time. The zero-initialised dosDate makes minizip use
// tmz_date.
zip_fileinfo fileInfoOf(const QFileInfo& file) {
    zip_fileinfo info{};
    const QDateTime time = file.lastModified();
    info.tmz_date.tm_year = static_cast<uInt>(time.date().year());
    // minizip counts months from 0, Qt from 1: March is 3 in Qt and 2 here.
    info.tmz_date.tm_mon = static_cast<uInt>(time.date().month() - 1);
    info.tmz_date.tm_mday = static_cast<uInt>(time.date().day());
    info.tmz_date.tm_hour = static_cast<uInt>(time.time().hour());
    info.tmz_date.tm_min = static_cast<uInt>(time.time().minute());
    info.tmz_date.tm_sec = static_cast<uInt>(time.time().second());
    return info;
}

// Returns an empty string on success. Once the entry is open, each way out closes it, so that the
// archive can still be closed by writeZip.
QString addItem(zipFile zip, const ZipItem& item) {
    QFile source(item.source);
    if (!source.open(QIODevice::ReadOnly))
        return u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(item.source),
                                        source.errorString());
    const zip_fileinfo info = fileInfoOf(QFileInfo(source));
    const QByteArray name = item.name.toUtf8();
    // Negative window bits give raw deflate data without a zlib header, as zip entries require.
    // The last argument turns on zip64 for files of 0xffffffff bytes or more, whose size does not
    // fit the classic 32-bit field; it has to be decided before any data is written.
    if (zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_BEST_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, 0, utf8Names,
                                source.size() >= 0xffffffffLL ? 1 : 0) != ZIP_OK)
        return u"无法在压缩包里写入 %1"_s.arg(item.name);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 read = 0;
    // Copies in pieces of 64 KB, so a large file is never held in memory whole. The loop ends with
    // 0 at the end of the file and with a negative value on a read error, told apart below.
    while ((read = source.read(buffer.data(), buffer.size())) > 0) {
        if (zipWriteInFileInZip(zip, buffer.constData(), static_cast<unsigned>(read)) != ZIP_OK) {
            zipCloseFileInZip(zip);
            return u"写入压缩包时出错（%1），磁盘可能已满"_s.arg(item.name);
        }
    }
    // Closed before the read error is looked at, since the entry must be closed in both cases.
    const bool closed = zipCloseFileInZip(zip) == ZIP_OK;
    if (read < 0)
        return u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(item.source),
                                        source.errorString());
    return closed ? QString() : u"写入压缩包时出错（%1）"_s.arg(item.name);
}

} // namespace

QString writeZip(const QString& path, const QList<ZipItem>& items) {
    QFile::remove(path);
#ifdef Q_OS_WIN
    // A narrow name would pass through the system's code page, which may lack the folder's
    // characters: the wide functions take the path as it is.
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions);
    const std::wstring nativePath = QDir::toNativeSeparators(path).toStdWString();
    zipFile zip = zipOpen2_64(nativePath.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
#else
    const QByteArray nativePath = QFile::encodeName(path);
    zipFile zip = zipOpen64(nativePath.constData(), APPEND_STATUS_CREATE);
#endif
    if (!zip)
        return u"无法写入 %1"_s.arg(QDir::toNativeSeparators(path));
    QString problem;
    for (const ZipItem& item : items) {
        problem = addItem(zip, item);
        if (!problem.isEmpty())
            break;
    }
    // Runs after a failed item too, because it releases the archive's handle. Its own failure is
    // reported only when there is no earlier problem, which would be the more telling one.
    if (zipClose(zip, nullptr) != ZIP_OK && problem.isEmpty())
        problem = u"写入 %1 时出错，磁盘可能已满"_s.arg(QDir::toNativeSeparators(path));
    // Only after zipClose: Windows does not delete a file that is still open.
    if (!problem.isEmpty())
        QFile::remove(path);
    return problem;
}

QList<ZipItem> zipItemsOf(const QString& folder, const QString& prefix) {
    QList<ZipItem> items;
    const QDir root(folder);
    // Files only, hidden ones included; an empty folder therefore leaves no trace in the zip.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // With prefix "app/", the file a/b.txt below the folder is named "app/a/b.txt".
        items.append({file, prefix + root.relativeFilePath(file)});
    }
    // The iterator promises no order; sorting by name makes the same folder give the same sequence
    // of entries.
    std::sort(items.begin(), items.end(),
              [](const ZipItem& a, const ZipItem& b) { return a.name < b.name; });
    return items;
}
