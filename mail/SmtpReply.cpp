#include "mail/SmtpReply.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<SmtpReply> SmtpReplyReader::takeReply() {
    if (m_protocolError)
        return std::nullopt;
    if (m_buffer.contains('\0')) {
        m_protocolError = true;
        return std::nullopt;
    }
    qsizetype lineStart = 0;
    while (true) {
        const qsizetype lineEnd = m_buffer.indexOf('\n', lineStart);
        if (lineEnd < 0)
            break;
        QByteArray line = m_buffer.mid(lineStart, lineEnd - lineStart);
        if (line.endsWith('\r'))
            line.chop(1);
        const bool wellFormed = line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) &&
                                isDigit(line[2]) &&
                                (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        if (!wellFormed) {
            m_protocolError = true;
            return std::nullopt;
        }
        lineStart = lineEnd + 1;
        if (line.size() == 3 || line[3] == ' ') {
            SmtpReply reply;
            reply.code = line.left(3).toInt();
            reply.lines = m_buffer.left(lineStart);
            m_buffer.remove(0, lineStart);
            return reply;
        }
    }
    if (m_buffer.size() > maximumReplySize)
        m_protocolError = true;
    return std::nullopt;
}
