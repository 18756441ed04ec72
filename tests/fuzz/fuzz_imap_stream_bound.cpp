// What an IMAP server sends, as any bytes, through the bound the mailbox reader puts before the
// IMAP library. Where the reads happen to end must not change the verdict or what is let
// through; and what is let through must never hold a line longer than the bound nor announce a
// literal over it, as a plain reference reading of the same bytes finds.

#include "FuzzCheck.h"

#include "maker/mailbox/ImapResponseBound.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 maxLine = 200;
constexpr qint64 maxLiteral = 4096;

struct Outcome {
    ImapResponseBound::Verdict verdict = ImapResponseBound::Verdict::Fine;
    qsizetype passed = 0;
};

// The first byte sets the budget; the next ones where the stream is cut into reads.
Outcome feed(const QByteArray& stream, qint64 budget, const QList<qsizetype>& cuts) {
    ImapResponseBound bound(maxLine, maxLiteral);
    bound.setBudget(budget);
    Outcome outcome;
    qsizetype at = 0;
    for (qsizetype k = 0; at < stream.size(); ++k) {
        const qsizetype piece = cuts.isEmpty() ? stream.size() : cuts.at(k % cuts.size());
        const QByteArray chunk = stream.mid(at, piece);
        at += chunk.size();
        std::size_t accepted = 0;
        outcome.verdict = bound.feed(chunk.constData(), std::size_t(chunk.size()), &accepted);
        outcome.passed += qsizetype(accepted);
        if (outcome.verdict != ImapResponseBound::Verdict::Fine)
            break;
    }
    return outcome;
}

// Reads the bytes let through as the IMAP library will: lines end at LF; a line ending in
// {digits} (spaces and a CR may follow) announces that many bytes of literal.
void checkPassed(const QByteArray& passed) {
    qsizetype i = 0;
    while (i < passed.size()) {
        qsizetype end = passed.indexOf('\n', i);
        const qsizetype lineEnd = end < 0 ? passed.size() : end;
        if (lineEnd - i > maxLine)
            propertyViolated(u"a line of %1 bytes went through"_s.arg(lineEnd - i));
        if (end < 0)
            return;
        QByteArray line = passed.mid(i, end - i);
        while (!line.isEmpty() && (line.back() == '\r' || line.back() == ' '))
            line.chop(1);
        i = end + 1;
        if (!line.endsWith('}'))
            continue;
        const qsizetype open = line.lastIndexOf('{');
        if (open < 0)
            continue;
        const QByteArray digits = line.mid(open + 1, line.size() - open - 2);
        bool number = !digits.isEmpty();
        for (const char c : digits)
            number = number && c >= '0' && c <= '9';
        if (!number)
            continue;
        bool ok = false;
        const qint64 length = digits.toLongLong(&ok);
        if (!ok || length > maxLiteral)
            propertyViolated(u"the literal {%1} went through"_s.arg(QString::fromLatin1(digits)));
        i += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const qint64 budget = data[0] == 0 ? -1 : qint64(data[0]) * 64;
    QList<qsizetype> cuts;
    for (std::size_t k = 1; k < 4; ++k)
        cuts << qsizetype(data[k] % 97 + 1);
    const QByteArray stream(reinterpret_cast<const char*>(data + 4),
                            static_cast<qsizetype>(size - 4));

    const Outcome whole = feed(stream, budget, {});
    const Outcome pieces = feed(stream, budget, cuts);
    if (whole.verdict != pieces.verdict || whole.passed != pieces.passed)
        propertyViolated(u"read whole: verdict %1, %2 bytes; in pieces: verdict %3, %4 bytes"_s
                             .arg(int(whole.verdict))
                             .arg(whole.passed)
                             .arg(int(pieces.verdict))
                             .arg(pieces.passed));
    require(whole.passed <= stream.size(), "more bytes passed than came");
    checkPassed(stream.left(whole.passed));
    return 0;
}
