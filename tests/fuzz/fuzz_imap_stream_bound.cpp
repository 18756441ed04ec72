// What an IMAP server sends, as any bytes, through the bound the mailbox reader puts before the
// IMAP library. Where the reads happen to end must not change the verdict or what is let
// through; and what is let through must never hold a line longer than the bound, announce a
// literal over it, nor hold more bytes or responses than the answer may, as a plain reference
// reading of the same bytes finds.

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

struct Bounds {
    qint64 budget = -1;
    qint64 answerBytes = -1;
    qint64 answerResponses = -1;
};

// The first byte sets the budget (and from 128 on the answer's bounds too); the next ones where
// the stream is cut into reads.
Outcome feed(const QByteArray& stream, const Bounds& bounds, const QList<qsizetype>& cuts) {
    ImapResponseBound bound(maxLine, maxLiteral);
    bound.setBudget(bounds.budget);
    bound.setAnswerBound(bounds.answerBytes, bounds.answerResponses);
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
// {digits} (spaces, tabs and a CR may follow) announces that many bytes of literal; a line that
// announces none ends a response.
void checkPassed(const QByteArray& passed, const Bounds& bounds) {
    if (bounds.answerBytes >= 0 && passed.size() > bounds.answerBytes)
        propertyViolated(u"%1 bytes of an answer of %2 went through"_s.arg(passed.size())
                             .arg(bounds.answerBytes));
    qint64 responses = 0;
    bool responseStarts = true;
    auto countResponse = [&] {
        if (!responseStarts)
            return;
        responseStarts = false;
        if (bounds.answerResponses >= 0 && ++responses > bounds.answerResponses)
            propertyViolated(u"more than %1 responses went through"_s.arg(bounds.answerResponses));
    };
    qsizetype i = 0;
    while (i < passed.size()) {
        countResponse();
        qsizetype end = passed.indexOf('\n', i);
        const qsizetype lineEnd = end < 0 ? passed.size() : end;
        if (lineEnd - i > maxLine)
            propertyViolated(u"a line of %1 bytes went through"_s.arg(lineEnd - i));
        if (end < 0)
            return;
        QByteArray line = passed.mid(i, end - i);
        while (!line.isEmpty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.chop(1);
        i = end + 1;
        responseStarts = true;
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
        responseStarts = false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    Bounds bounds;
    bounds.budget = data[0] == 0 ? -1 : qint64(data[0]) * 64;
    if (data[0] >= 128) {
        bounds.answerBytes = qint64(data[0] - 127) * 128;
        bounds.answerResponses = data[1] % 16;
    }
    QList<qsizetype> cuts;
    for (std::size_t k = 1; k < 4; ++k)
        cuts << qsizetype(data[k] % 97 + 1);
    const QByteArray stream(reinterpret_cast<const char*>(data + 4),
                            static_cast<qsizetype>(size - 4));

    const Outcome whole = feed(stream, bounds, {});
    const Outcome pieces = feed(stream, bounds, cuts);
    if (whole.verdict != pieces.verdict || whole.passed != pieces.passed)
        propertyViolated(u"read whole: verdict %1, %2 bytes; in pieces: verdict %3, %4 bytes"_s
                             .arg(int(whole.verdict))
                             .arg(whole.passed)
                             .arg(int(pieces.verdict))
                             .arg(pieces.passed));
    require(whole.passed <= stream.size(), "more bytes passed than came");
    checkPassed(stream.left(whole.passed), bounds);
    return 0;
}
