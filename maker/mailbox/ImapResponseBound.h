#pragma once

#include <QByteArray>

#include <cstddef>

// Watches the bytes an IMAP server sends, as they arrive and before the IMAP library parses them,
// and says when they break a bound: a line longer than maxLine, a literal announced longer than
// maxLiteral, more literal bytes than the command in progress may bring, or an answer larger in
// bytes or in responses than that command may have. The library would otherwise keep a line that
// never ends, reserve whatever length a literal announces, and keep every untagged response until
// the tagged one, in memory. Lines end at LF as the library reads them; a literal is announced by
// {digits} at the end of a line (spaces, tabs and a CR may follow) and its bytes are not part of
// any line; a response ends with a line that announces none.
class ImapResponseBound {
public:
    enum class Verdict {
        Fine,
        LineTooLong,
        LiteralTooLarge,
        OverBudget,
        AnswerTooLarge,   // more bytes than the answer may have
        TooManyResponses, // more responses (untagged, tagged or continuations) than it may have
    };

    ImapResponseBound(qint64 maxLine, qint64 maxLiteral)
        : m_maxLine(maxLine), m_maxLiteral(maxLiteral) {}

    // Literal bytes allowed from now on, until the next call; negative for no bound but
    // maxLiteral per literal.
    void setBudget(qint64 bytes) { m_budget = bytes; }
    // The answer to the command about to be sent: at most `bytes` bytes, literals included, and
    // `responses` responses, each counted from its first byte; negative for no bound.
    void setAnswerBound(qint64 bytes, qint64 responses) {
        m_answerLeft = bytes;
        m_responsesLeft = responses;
    }

    // Fine when the bytes may go on to the parser. Otherwise `accepted` (when given) says how
    // many of them came before the bound was broken: they may go on, so that what the server
    // sent whole before its fault is read. Once a bound is broken, every later call says so again:
    // the stream is not to be trusted any more.
    Verdict feed(const char* data, std::size_t size, std::size_t* accepted = nullptr);

    qint64 maxLiteral() const { return m_maxLiteral; }

private:
    Verdict endOfLine();
    void keepTail(const char* bytes, std::size_t size);

    const qint64 m_maxLine;
    const qint64 m_maxLiteral;
    qint64 m_budget = -1;
    qint64 m_answerLeft = -1;
    qint64 m_responsesLeft = -1;
    bool m_responseStarts = true; // the next line begins a response, not the rest after a literal
    qint64 m_literalLeft = 0;
    qint64 m_lineLength = 0;
    // The last bytes of the line up to its last blank-free one, enough to hold a literal's
    // announcement; however many blanks follow it are only counted.
    QByteArray m_lineTail;
    qint64 m_blanksAfterTail = 0;
    Verdict m_broken = Verdict::Fine;
};
