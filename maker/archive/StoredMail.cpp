#include "maker/archive/StoredMail.h"

#include <QtEndian>

#include <zlib.h>

namespace {

// The mail's length, then its zlib stream: the form qUncompress() reads too.
constexpr qsizetype lengthBytes = 4;

// A request mail is a few kilobytes: the fastest level deflates it as small as the best does
// (its base64 body leaves little to find), and a small window keeps each mail's work small.
constexpr int level = 1;
constexpr int windowBits = 12;
constexpr int memoryLevel = 5;

} // namespace

StoredRaw storedRaw(const QByteArray& raw) {
    // A deflated mail has to save more than the length it carries to be worth keeping so.
    if (raw.size() <= 64 || raw.size() > 0x7fffffff)
        return {raw, RawForm::AsReceived};
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, memoryLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return {raw, RawForm::AsReceived};
    QByteArray stored(lengthBytes + qsizetype(deflateBound(&stream, uLong(raw.size()))),
                      Qt::Uninitialized);
    qToBigEndian(quint32(raw.size()), stored.data());
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(stored.data() + lengthBytes);
    stream.avail_out = uInt(stored.size() - lengthBytes);
    const int done = deflate(&stream, Z_FINISH);
    const qsizetype written = lengthBytes + qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (done != Z_STREAM_END || written >= raw.size())
        return {raw, RawForm::AsReceived};
    stored.truncate(written);
    return {stored, RawForm::Deflated};
}

std::optional<QByteArray> rawFromStored(const QByteArray& stored, int form) {
    if (form == int(RawForm::AsReceived))
        return stored;
    if (form != int(RawForm::Deflated) || stored.size() < lengthBytes)
        return std::nullopt;
    // Deflate makes at most about a thousand bytes of one: a damaged length asks no more memory
    // than the stream could give.
    const quint32 length = qFromBigEndian<quint32>(stored.constData());
    if (length > 0x7fffffff || qint64(length) > (qint64(stored.size()) + 16) * 1100)
        return std::nullopt;
    QByteArray raw(qsizetype(length), Qt::Uninitialized);
    uLongf produced = uLongf(length);
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &produced,
                   reinterpret_cast<const Bytef*>(stored.constData() + lengthBytes),
                   uLong(stored.size() - lengthBytes)) != Z_OK ||
        produced != length)
        return std::nullopt;
    return raw;
}
