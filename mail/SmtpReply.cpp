#include "mail/SmtpReply.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<SmtpReply> SmtpReplyReader::takeReply() {
    if (m_protocolError)
        return std::nullopt;
    // Only the reply being read is judged, line by line: a fault in bytes after it must not
    // swallow a whole reply before it, or the outcome would depend on how the server's bytes
    // were split into packets. Lines judged before are not read again, so a reply that arrives a
    // few bytes at a time costs no more than one that arrives whole.
    const QByteArrayView received(m_buffer);
    while (true) {
        const qsizetype lineEnd = m_buffer.indexOf('\n', m_judged);
        const qsizetype readUpTo = lineEnd < 0 ? m_buffer.size() : lineEnd + 1;
        if (readUpTo > maximumReplySize ||
            received.sliced(m_judged, readUpTo - m_judged).contains('\0')) {
            m_protocolError = true;
            return std::nullopt;
        }
        if (lineEnd < 0)
            return std::nullopt;
        QByteArrayView line = received.sliced(m_judged, lineEnd - m_judged);
        if (line.endsWith('\r'))
            line.chop(1);
        const bool wellFormed = line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) &&
                                isDigit(line[2]) &&
                                (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        if (!wellFormed) {
            m_protocolError = true;
            return std::nullopt;
        }
        m_judged = lineEnd + 1;
        if (line.size() == 3 || line[3] == ' ') {
            SmtpReply reply;
            reply.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
            reply.lines = m_buffer.left(m_judged);
            m_buffer.remove(0, m_judged);
            m_judged = 0;
            return reply;
        }
    }
}
