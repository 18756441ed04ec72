/*
 * Finds one entry of a ZIP archive by its name and hands back its bytes or tests how they end.
 * Both entry points go through findEntry, which reads the end record at the file's tail, then the
 * central directory it points to, then the entry's local header. zipEntry next reads the whole
 * entry into memory under a limit, while zipEntryEndsWith inflates it in pieces and keeps only a
 * running checksum and the last few bytes. Failures on the way come back as empty bytes, an offset
 * of -1 or false.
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

// Past the end of the bytes this gives 0, as at32 does, so a header cut short fails its signature
// test instead of being read out of bounds.
quint16 at16(const QByteArray& bytes, qsizetype at) {
    return at + 2 <= bytes.size() ? qFromLittleEndian<quint16>(bytes.constData() + at) : 0;
}

quint32 at32(const QByteArray& bytes, qsizetype at) {
    return at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

// All of `size` bytes or none: a short read counts as a failure, so callers never parse half a
// record.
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
    // Negative window bits tell zlib to expect raw deflate, with no zlib header or checksum around
    // it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.constData()));
    stream.avail_in = uInt(deflated.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    // One call is enough because the output buffer has the full expected size; data that would
    // inflate to more does not reach Z_STREAM_END.
    const int result = inflate(&stream, Z_FINISH);
    const uLong total = stream.total_out;
    inflateEnd(&stream);
    return result == Z_STREAM_END && total == size ? out : QByteArray();
}

} // namespace

namespace {

// Where an entry's data lies in the archive, as its central directory says.
struct EntryPlace {
    quint16 method = 0;
    quint32 crc = 0;
    quint32 compressed = 0;
    quint32 size = 0;
    qint64 data = -1; // offset of its first byte; -1: no such entry
};

EntryPlace findEntry(QFile& file, const QByteArray& name) {
    if (file.size() < endRecordSize)
        return {};
    // The end record closes the archive, followed only by its comment.
    const qint64 tailSize = qMin<qint64>(file.size(), endRecordSize + longestComment);
    const QByteArray tail = readAt(file, file.size() - tailSize, tailSize);
    // The search runs backwards from the last place a whole record fits: with no comment it
    // matches at once, with a 10-byte comment after 10 steps.
    qsizetype end = tail.size() - endRecordSize;
    while (end >= 0 && at32(tail, end) != endRecordSignature)
        --end;
    if (end < 0)
        return {};
    const quint32 directorySize = at32(tail, end + 12);
    // Checked before the read, since the size comes from the file and decides how much is
    // allocated.
    if (directorySize > largestDirectory)
        return {};
    const QByteArray directory = readAt(file, at32(tail, end + 16), directorySize);

    for (qsizetype at = 0; at + directoryHeaderSize <= directory.size();) {
        if (at32(directory, at) != directorySignature)
            return {};
        const quint16 nameLength = at16(directory, at + 28);
        if (directory.mid(at + directoryHeaderSize, nameLength) != name) {
            // Name, extra field and comment follow the fixed header: for "xl/workbook.xml" (15
            // bytes) with neither of the others, the next header starts 46 + 15 = 61 bytes on.
            at += directoryHeaderSize + nameLength + at16(directory, at + 30) +
                  at16(directory, at + 32);
            continue;
        }
        EntryPlace place;
        place.method = at16(directory, at + 10);
        place.crc = at32(directory, at + 16);
        place.compressed = at32(directory, at + 20);
        place.size = at32(directory, at + 24);
        const quint32 local = at32(directory, at + 42);
        const QByteArray header = readAt(file, local, localHeaderSize);
        if (at32(header, 0) != localSignature)
            return {};
        // The lengths are taken from the local header, as its extra field may differ in length
        // from the directory's.
        place.data = qint64(local) + localHeaderSize + at16(header, 26) + at16(header, 28);
        return place;
    }
    return {};
}

} // namespace

QByteArray zipEntry(const QString& path, const QByteArray& name, qsizetype limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const EntryPlace place = findEntry(file, name);
    if (place.data < 0 || place.size > quint64(limit) || place.compressed > quint64(limit))
        return {};
    const QByteArray data = readAt(file, place.data, place.compressed);
    if (place.method == 0) // stored
        return place.size == place.compressed ? data : QByteArray();
    return place.method == 8 ? inflated(data, place.size) : QByteArray(); // deflated
}

bool zipEntryEndsWith(const QString& path, const QByteArray& name, const QByteArray& end) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const EntryPlace place = findEntry(file, name);
    if (place.data < 0 || place.method != 8 || !file.seek(place.data))
        return false;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    constexpr qint64 chunk = 256 * 1024;
    QByteArray in, out(chunk, Qt::Uninitialized), last;
    uLong crc = crc32(0, nullptr, 0);
    qint64 left = place.compressed;
    int result = Z_OK;
    while (result == Z_OK) {
        // Input is refilled only once used up, because one chunk of it may inflate to many chunks
        // of output.
        if (stream.avail_in == 0) {
            in = file.read(qMin(chunk, left));
            if (in.isEmpty())
                break;
            left -= in.size();
            stream.next_in = reinterpret_cast<Bytef*>(in.data());
            stream.avail_in = uInt(in.size());
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        result = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = out.size() - qsizetype(stream.avail_out);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(out.constData()), uInt(produced));
        // Joined with the previous tail, so an end split over two pieces is still found: for 12
        // bytes sought and a final piece of 5, the 7 before them are kept.
        last = (last + out.first(produced)).right(end.size());
    }
    const uLong total = stream.total_out;
    inflateEnd(&stream);
    return result == Z_STREAM_END && total == place.size && crc == place.crc && last == end;
}
