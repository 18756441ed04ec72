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

// One stream for every mail, reset between them.
class RawStoring::Deflater {
public:
    Deflater() {
        m_ready = deflateInit2(&m_stream, level, Z_DEFLATED, windowBits, memoryLevel,
                               Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The deflated bytes after `lengthBytes` of room, or nothing when they would not be smaller.
    std::optional<QByteArray> deflated(const QByteArray& raw) {
        if (!m_ready || deflateReset(&m_stream) != Z_OK)
            return std::nullopt;
        QByteArray stored(lengthBytes + qsizetype(deflateBound(&m_stream, uLong(raw.size()))),
                          Qt::Uninitialized);
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
        m_stream.avail_in = uInt(raw.size());
        m_stream.next_out = reinterpret_cast<Bytef*>(stored.data() + lengthBytes);
        m_stream.avail_out = uInt(stored.size() - lengthBytes);
        if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
            return std::nullopt;
        const qsizetype written = lengthBytes + qsizetype(m_stream.total_out);
        if (written >= raw.size())
            return std::nullopt;
        stored.truncate(written);
        return stored;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

RawStoring::RawStoring() : m_deflater(std::make_unique<Deflater>()) {}

RawStoring::~RawStoring() = default;

StoredRaw RawStoring::stored(const QByteArray& raw) {
    // A deflated mail has to save more than the length it carries to be worth keeping so.
    if (raw.size() <= 64 || raw.size() > 0x7fffffff)
        return {raw, RawForm::AsReceived};
    std::optional<QByteArray> stored = m_deflater->deflated(raw);
    if (!stored)
        return {raw, RawForm::AsReceived};
    qToBigEndian(quint32(raw.size()), stored->data());
    return {*std::move(stored), RawForm::Deflated};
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
