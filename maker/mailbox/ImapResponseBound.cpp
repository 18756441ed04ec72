#include "maker/mailbox/ImapResponseBound.h"

#include <algorithm>
#include <cstring>

namespace {

// "{" plus the digits of a length no bound here could allow, plus "}": an announcement longer
// than this is refused without reading it.
constexpr qsizetype tailKept = 64;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// What the library lets follow an announcement before the line's end: spaces and tabs, then a CR.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

ImapResponseBound::Verdict ImapResponseBound::endOfLine() {
    QByteArray line = m_lineTail;
    m_lineTail.clear();
    m_blanksAfterTail = 0;
    m_lineLength = 0;
    m_responseStarts = true;
    while (!line.isEmpty() && isBlank(line.back()))
        line.chop(1);
    if (!line.endsWith('}'))
        return Verdict::Fine;
    qsizetype open = line.size() - 2;
    while (open >= 0 && isDigit(line.at(open)))
        --open;
    const qsizetype digits = line.size() - 2 - open;
    if (open < 0)
        return digits > 0 ? Verdict::LiteralTooLarge : Verdict::Fine; // its start was cut off
    if (line.at(open) != '{' || digits == 0)
        return Verdict::Fine; // not an announcement; the parser refuses it if it must
    // Leading zeros count for nothing; more digits than a bound has are too many.
    qsizetype first = open + 1;
    while (first < line.size() - 2 && line.at(first) == '0')
        ++first;
    const qsizetype significant = line.size() - 1 - first;
    if (significant > 18)
        return Verdict::LiteralTooLarge;
    const qint64 length = line.mid(first, significant).toLongLong();
    if (length > m_maxLiteral)
        return Verdict::LiteralTooLarge;
    if (m_budget >= 0) {
        if (length > m_budget)
            return Verdict::OverBudget;
        m_budget -= length;
    }
    m_literalLeft = length;
    m_responseStarts = false; // the response goes on after the literal
    return Verdict::Fine;
}

void ImapResponseBound::keepTail(const char* bytes, std::size_t size) {
    std::size_t end = size;
    while (end > 0 && isBlank(bytes[end - 1]))
        --end;
    if (end == 0) {
        m_blanksAfterTail += qint64(size);
        return;
    }
    // Blanks between the kept bytes and new ones only say that the line goes on.
    if (m_blanksAfterTail > 0)
        m_lineTail.append(
            QByteArray(qsizetype(std::min<qint64>(m_blanksAfterTail, tailKept)), ' '));
    const std::size_t kept = std::min<std::size_t>(end, tailKept);
    m_lineTail.append(bytes + end - kept, qsizetype(kept));
    if (m_lineTail.size() > tailKept)
        m_lineTail.remove(0, m_lineTail.size() - tailKept);
    m_blanksAfterTail = qint64(size - end);
}

ImapResponseBound::Verdict ImapResponseBound::feed(const char* data, std::size_t size,
                                                   std::size_t* accepted) {
    if (accepted)
        *accepted = 0;
    if (m_broken != Verdict::Fine)
        return m_broken;
    // Bytes past what the answer may have are refused, unless another bound breaks before them.
    const std::size_t allowed =
        m_answerLeft >= 0 && qint64(size) > m_answerLeft ? std::size_t(m_answerLeft) : size;
    std::size_t i = 0;
    while (i < allowed) {
        if (m_literalLeft > 0) {
            const std::size_t skipped =
                std::size_t(std::min<qint64>(m_literalLeft, qint64(allowed - i)));
            m_literalLeft -= qint64(skipped);
            i += skipped;
            continue;
        }
        if (m_responseStarts) {
            if (m_responsesLeft == 0) {
                if (accepted)
                    *accepted = i;
                return m_broken = Verdict::TooManyResponses;
            }
            if (m_responsesLeft > 0)
                --m_responsesLeft;
            m_responseStarts = false;
        }
        const char* end = static_cast<const char*>(std::memchr(data + i, '\n', allowed - i));
        const std::size_t upTo = end ? std::size_t(end - data) : allowed;
        keepTail(data + i, upTo - i);
        if (m_lineLength + qint64(upTo - i) > m_maxLine) {
            if (accepted)
                *accepted = i + std::size_t(m_maxLine - m_lineLength);
            return m_broken = Verdict::LineTooLong;
        }
        m_lineLength += qint64(upTo - i);
        if (!end)
            break;
        if (const Verdict verdict = endOfLine(); verdict != Verdict::Fine) {
            // The announcement goes on without its line end: the parser waits for the rest.
            if (accepted)
                *accepted = upTo;
            return m_broken = verdict;
        }
        i = upTo + 1;
    }
    if (accepted)
        *accepted = allowed;
    if (allowed < size)
        return m_broken = Verdict::AnswerTooLarge;
    if (m_answerLeft >= 0)
        m_answerLeft -= qint64(size);
    return Verdict::Fine;
}
