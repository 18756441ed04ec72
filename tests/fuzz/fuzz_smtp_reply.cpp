// The SMTP reply reader on any stream of bytes: it must cut the same replies, and stop at the same
// protocol error, however the stream is split into packets, since a server (or the network in
// between) decides that split. Every reply must also be exactly the bytes it was cut from.

#include "FuzzCheck.h"

#include "mail/SmtpReply.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

struct Outcome {
    QList<SmtpReply> replies;
    bool protocolError = false;
};

// Reads as the client does: after each packet, every whole reply is taken before the next packet,
// and a protocol error ends the connection.
template <typename NextPacket> Outcome readPackets(NextPacket nextPacket) {
    SmtpReplyReader reader;
    Outcome outcome;
    for (QByteArray packet = nextPacket(); !packet.isNull(); packet = nextPacket()) {
        reader.append(packet);
        while (true) {
            std::optional<SmtpReply> reply = reader.takeReply();
            if (reader.protocolError()) {
                require(!reply, "a reply came with a protocol error");
                outcome.protocolError = true;
                return outcome;
            }
            if (!reply)
                break;
            outcome.replies << *reply;
        }
    }
    return outcome;
}

// Packets of pseudo-random lengths from 1 to `longest` bytes, drawn from a seed the input holds.
class RandomSplit {
public:
    RandomSplit(const QByteArray& stream, std::uint32_t seed, qsizetype longest)
        : m_stream(stream), m_state(seed | 1U), m_longest(longest) {}

    QByteArray operator()() {
        if (m_position >= m_stream.size())
            return {};
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        const qsizetype length = 1 + static_cast<qsizetype>(m_state % m_longest);
        const QByteArray packet = m_stream.mid(m_position, length);
        m_position += packet.size();
        return packet;
    }

private:
    const QByteArray& m_stream;
    std::uint32_t m_state;
    qsizetype m_longest;
    qsizetype m_position = 0;
};

void checkReplies(const Outcome& outcome, const QByteArray& stream) {
    qsizetype consumed = 0;
    for (const SmtpReply& reply : outcome.replies) {
        require(QByteArrayView(stream).sliced(consumed).startsWith(reply.lines),
                "a reply's lines are not the next bytes of the stream");
        consumed += reply.lines.size();
        require(reply.lines.endsWith('\n'), "a reply does not end with a line end");
        require(reply.lines.size() <= SmtpReplyReader::maximumReplySize,
                "a reply is larger than the reader's limit");
        require(!reply.lines.contains('\0'), "a reply holds a NUL byte");
        QByteArray last = reply.lines.chopped(1);
        if (last.endsWith('\r'))
            last.chop(1);
        last = last.mid(last.lastIndexOf('\n') + 1);
        const bool digits =
            last.size() >= 3 && std::all_of(last.begin(), last.begin() + 3,
                                            [](char c) { return c >= '0' && c <= '9'; });
        require(digits && last.left(3).toInt() == reply.code &&
                    (last.size() == 3 || last[3] == ' '),
                "a reply's code is not that of its last line");
    }
}

bool sameReplies(const Outcome& a, const Outcome& b) {
    if (a.protocolError != b.protocolError || a.replies.size() != b.replies.size())
        return false;
    for (qsizetype i = 0; i < a.replies.size(); ++i) {
        if (a.replies[i].code != b.replies[i].code || a.replies[i].lines != b.replies[i].lines)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Byte 0 seeds the split, byte 1 bounds the packets' length (low 6 bits) and, when its two
    // high bits are set, asks for a long stream: the first line of the rest repeated past the
    // reader's limit, so that the limit is reached from short inputs. (Long streams are slow
    // under the sanitizers; one input in four is enough.)
    if (size < 2)
        return 0;
    const std::uint32_t seed = data[0] * 2654435761U;
    const bool longStream = (data[1] & 0xC0) == 0xC0;
    const qsizetype longest = (1 + data[1] % 64) * (longStream ? 256 : 1);
    const QByteArray rest(reinterpret_cast<const char*>(data + 2),
                          static_cast<qsizetype>(size - 2));
    QByteArray stream = rest;
    if (longStream) {
        QByteArray firstLine = rest.left(rest.indexOf('\n') + 1);
        if (firstLine.isEmpty())
            return 0;
        // Made a continuation line, so that the copies build one long reply rather than
        // thousands of short ones.
        if (firstLine.size() > 4)
            firstLine[3] = '-';
        const qsizetype copies = SmtpReplyReader::maximumReplySize / firstLine.size() + 2;
        stream = firstLine.repeated(copies) + rest.mid(firstLine.size());
    }

    bool sentWhole = false;
    const Outcome whole = readPackets([&]() -> QByteArray {
        if (sentWhole || stream.isEmpty())
            return {};
        sentWhole = true;
        return stream;
    });
    checkReplies(whole, stream);

    const Outcome split = readPackets(RandomSplit(stream, seed, longest));
    if (!sameReplies(whole, split)) {
        propertyViolated(
            QStringLiteral("one packet gave %1 replies%2, packets of up to %3 bytes "
                           "gave %4 replies%5")
                .arg(whole.replies.size())
                .arg(whole.protocolError ? QStringLiteral(" and an error") : QString())
                .arg(longest)
                .arg(split.replies.size())
                .arg(split.protocolError ? QStringLiteral(" and an error") : QString()));
    }
    return 0;
}
