/*
 * Finds one named entry by working from the end of the archive: the end record gives the
 * directory's place and size, a directory header gives the entry's sizes and local header, and the
 * local header tells where the data begins. A failure on the way comes back as an empty array,
 * which is also what an entry without bytes gives. Numbers go through at16 and at32 and data
 * through readAt, so a truncated file yields zeros or nothing.
 */
#include "maker/collect/ZipEntry.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

namespace {

constexpr quint32 endRecordSignature = 0x06054b50;
constexpr quint32 directorySignature = 0x02014b50;
constexpr quint32 localSignature = 0x04034b50;
constexpr qsizetype endRecordSize = 22;
constexpr qsizetype longestComment = 0xFFFF;
constexpr qsizetype directoryHeaderSize = 46;
constexpr qsizetype localHeaderSize = 30;
constexpr quint32 largestDirectory = 16 * 1024 * 1024;

// A number that would run past the end reads as 0, which matches none of the signatures. Only the
// upper bound is checked, so `at` must not be negative.
quint16 at16(const QByteArray& bytes, qsizetype at) {
    return at + 2 <= bytes.size() ? qFromLittleEndian<quint16>(bytes.constData() + at) : 0;
}

quint32 at32(const QByteArray& bytes, qsizetype at) {
    return at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

// All or nothing: a short read gives an empty array, never part of the data.
QByteArray readAt(QFile& file, qint64 offset, qint64 size) {
    if (!file.seek(offset))
        return {};
    QByteArray bytes = file.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

// Raw deflate, as ZIP keeps it, of exactly `size` bytes.
QByteArray inflated(const QByteArray& deflated, quint32 size) {
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    z_stream stream{};
    // Negative window bits tell zlib to expect no zlib header or checksum around the data.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.constData()));
    stream.avail_in = uInt(deflated.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const uLong total = stream.total_out;
    inflateEnd(&stream);
    // Data longer than `size` runs out of room before Z_STREAM_END, and shorter data ends with a
    // smaller total; both are refused.
    return result == Z_STREAM_END && total == size ? out : QByteArray();
}

} // namespace

QByteArray zipEntry(const QString& path, const QByteArray& name, qsizetype limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < endRecordSize)
        return {};
    // The end record closes the archive, followed only by its comment.
    const qint64 tailSize = qMin<qint64>(file.size(), endRecordSize + longestComment);
    const QByteArray tail = readAt(file, file.size() - tailSize, tailSize);
    // Starts at the last place the record fits and steps back over a comment: one of 10 bytes
    // takes 10 steps.
    qsizetype end = tail.size() - endRecordSize;
    while (end >= 0 && at32(tail, end) != endRecordSignature)
        --end;
    if (end < 0)
        return {};
    const quint32 directorySize = at32(tail, end + 12);
    if (directorySize > largestDirectory)
        return {};
    const QByteArray directory = readAt(file, at32(tail, end + 16), directorySize);

    for (qsizetype at = 0; at + directoryHeaderSize <= directory.size();) {
        if (at32(directory, at) != directorySignature)
            return {};
        const quint16 nameLength = at16(directory, at + 28);
        if (directory.mid(at + directoryHeaderSize, nameLength) != name) {
            // Headers vary in length: 46 bytes, then name, extra field and comment.
            // "xl/workbook.xml" with neither of the last two takes 46 + 15 = 61.
            at += directoryHeaderSize + nameLength + at16(directory, at + 30) +
                  at16(directory, at + 32);
            continue;
        }
        const quint16 method = at16(directory, at + 10);
        const quint32 compressed = at32(directory, at + 20);
        const quint32 size = at32(directory, at + 24);
        if (size > quint64(limit) || compressed > quint64(limit))
            return {};
        const quint32 local = at32(directory, at + 42);
        const QByteArray header = readAt(file, local, localHeaderSize);
        if (at32(header, 0) != localSignature)
            return {};
        // The lengths come from the local header because its extra field may differ from the
        // directory's.
        const QByteArray data =
            readAt(file, qint64(local) + localHeaderSize + at16(header, 26) + at16(header, 28),
                   compressed);
        if (method == 0) // stored
            return size == compressed ? data : QByteArray();
        return method == 8 ? inflated(data, size) : QByteArray(); // deflated
    }
    return {};
}
