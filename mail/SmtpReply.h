#pragma once

#include <QByteArray>

#include <optional>

// One whole SMTP reply: one or more lines "ddd-text" ending with a line "ddd text" (or "ddd").
struct SmtpReply {
    int code = 0;
    QByteArray lines; // as received, line ends included; kept for diagnosis, never shown
};

// Cuts whole replies off the front of the bytes received so far.
class SmtpReplyReader {
public:
    // Replies above this size, and NUL bytes, are protocol errors rather than something to wait
    // on: a broken or hostile server must not make the client buffer without limit.
    static constexpr qsizetype maximumReplySize = 64 * 1024;

    void append(const QByteArray& bytes) { m_buffer += bytes; }
    bool hasPendingBytes() const { return !m_buffer.isEmpty(); }
    void clear() {
        m_buffer.clear();
        m_judged = 0;
    }

    // The next whole reply, or nothing while it is incomplete. Sets protocolError() instead when
    // what was received cannot be a reply.
    std::optional<SmtpReply> takeReply();
    bool protocolError() const { return m_protocolError; }

private:
    QByteArray m_buffer;
    qsizetype m_judged = 0; // whole lines of the reply being read that were found well-formed
    bool m_protocolError = false;
};
