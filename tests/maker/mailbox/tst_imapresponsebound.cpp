// The bound on what an IMAP server sends, fed whole and in pieces of every small size: where a
// read happens to end must not change what is let through.

#include "maker/mailbox/ImapResponseBound.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Verdict = ImapResponseBound::Verdict;
// The data tables below hold a Verdict in a column of their own, and QTest stores and fetches
// column values by their meta type.
Q_DECLARE_METATYPE(Verdict)

namespace {

// Kept small so that short streams can cross them. The rows count on both numbers: a literal of
// 1001 bytes is one too many, and so is the 101st byte of a line.
constexpr qint64 maxLine = 100;
constexpr qint64 maxLiteral = 1000;

// What a whole stream came to: the verdict of the last feed and the accepted bytes summed over all
// feeds.
struct Outcome {
    Verdict verdict = Verdict::Fine;
    qsizetype passed = 0; // bytes let through to the parser
};

// A bound left at -1 is off. The callers fill this by position, so the order of the members
// matters: {budget} alone leaves both answer bounds off.
struct Bounds {
    qint64 budget = -1;
    qint64 answerBytes = -1;
    qint64 answerResponses = -1;
};

// Each call makes a bound of its own, so nothing counted for one piece size carries over to the
// next. Feeding stops at the first verdict other than Fine, as a caller would that hangs up there.
Outcome feedInPieces(const QByteArray& stream, qsizetype piece, const Bounds& bounds) {
    ImapResponseBound bound(maxLine, maxLiteral);
    bound.setBudget(bounds.budget);
    bound.setAnswerBound(bounds.answerBytes, bounds.answerResponses);
    Outcome outcome;
    // The piece must be at least 1, or the loop would not move on. The last chunk may be shorter,
    // since mid() stops at the end of the stream.
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        const QByteArray chunk = stream.mid(at, piece);
        std::size_t accepted = 0;
        outcome.verdict = bound.feed(chunk.constData(), std::size_t(chunk.size()), &accepted);
        outcome.passed += qsizetype(accepted);
        if (outcome.verdict != Verdict::Fine)
            break;
    }
    return outcome;
}

// The same verdict and the same bytes let through (all of them for -1), whole and in pieces.
void checkInPieces(const QByteArray& stream, const Bounds& bounds, Verdict verdict,
                   qsizetype passed) {
    if (passed < 0)
        passed = stream.size();
    // The whole stream first, as the reference. Pieces of 1 put a read's end between every CR and
    // LF and inside every announcement; 2, 3, 7 and 64 shift the cuts elsewhere.
    for (const qsizetype piece :
         {stream.size(), qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(64)}) {
        const Outcome outcome = feedInPieces(stream, piece, bounds);
        QVERIFY2(outcome.verdict == verdict, qPrintable(u"pieces of %1"_s.arg(piece)));
        QVERIFY2(outcome.passed == passed,
                 qPrintable(u"pieces of %1: %2 bytes passed"_s.arg(piece).arg(outcome.passed)));
    }
}

// One whole FETCH response. The text before the announcement is 24 bytes, which the expected
// counts build on: with "{6}" and the CR that makes 28, the count of the budget row.
QByteArray fetchLine(const QByteArray& announcement, const QByteArray& literal) {
    return "* 1 FETCH (UID 7 BODY[] " + announcement + "\r\n" + literal + ")\r\n";
}

} // namespace

class TestImapResponseBound : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void streams_data();
    void streams();
    void answers_data();
    void answers();
    void brokenStaysBroken();
};

void TestImapResponseBound::streams_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<qsizetype>("passed"); // -1: all of it

    const QByteArray tagged = "12 OK done\r\n";
    // Announcement-like text and long runs inside a literal are its bytes, not lines.
    const QByteArray tricky = "{99999999999}\r\n" + QByteArray(600, 'a') + "\r\n";
    // The literal's run of 600 letters is far over the 100 of a line, and the length it pretends
    // to announce is far over 1000. Fine is right only if neither is read as protocol text.
    QTest::newRow("literal holding what looks like an announcement")
        << fetchLine("{" + QByteArray::number(tricky.size()) + "}", tricky) + tagged << qint64(-1)
        << Verdict::Fine << qsizetype(-1);
    // The two literals, 3 and 2 bytes, use up the budget of 5 exactly, which is still within it.
    QTest::newRow("two literals and a bare LF announcement with spaces")
        << fetchLine("{3} ", "abc") + "* 2 FETCH (BODY[] {2}\nxy)\r\n" + tagged << qint64(5)
        << Verdict::Fine << qsizetype(-1);
    QTest::newRow("leading zeros")
        << fetchLine("{0005}", "abcde") + tagged << qint64(-1) << Verdict::Fine << qsizetype(-1);

    const QByteArray first = fetchLine("{2}", "ab");
    // "* 2 FETCH (BODY[] {1001}" is 24 bytes and the CR the 25th. The LF that would complete the
    // announcement is held back, so the parser never starts on the literal.
    QTest::newRow("literal over the bound: what came before passes")
        << first + "* 2 FETCH (BODY[] {1001}\r\n" + QByteArray(1001, 'x') << qint64(-1)
        << Verdict::LiteralTooLarge << qsizetype(first.size() + 25);
    QTest::newRow("10 GB announced") << QByteArray("* 1 FETCH (BODY[] {10737418240}\r\n")
                                     << qint64(-1) << Verdict::LiteralTooLarge << qsizetype(32);
    // The number is ten times 2^64. Multiplied out in 64 bits without an overflow check it would
    // wrap to 0 and look like an empty literal.
    QTest::newRow("a length past 64 bits")
        << QByteArray("* 1 FETCH (BODY[] {184467440737095516160}\r\n") << qint64(-1)
        << Verdict::LiteralTooLarge << qsizetype(42);
    const QByteArray zeros = "* 1 FETCH (BODY[] {" + QByteArray(70, '0') + "5}\r\n";
    // The value is only 5, but with 70 zeros before it the announcement cannot be kept whole, so
    // it is refused rather than guessed at. The line is 93 bytes, so the line bound plays no part.
    QTest::newRow("an announcement longer than is kept")
        << zeros << qint64(-1) << Verdict::LiteralTooLarge << qsizetype(zeros.size() - 1);
    const QByteArray blanks = "* 1 FETCH (BODY[] {5000}" + QByteArray(70, ' ') + "\r \r\n";
    // This line is 98 bytes, again just under the line bound, so the verdict comes from the
    // announcement of 5000 although blanks and a stray CR stand between it and the line's end.
    QTest::newRow("an announcement followed by more blanks than are kept")
        << blanks << qint64(-1) << Verdict::LiteralTooLarge << qsizetype(blanks.size() - 1);
    QTest::newRow("an announcement followed by a tab")
        << QByteArray("* 1 FETCH (BODY[] {5000}\t\r\n") << qint64(-1) << Verdict::LiteralTooLarge
        << qsizetype(26);
    // The x after the blanks makes "{5}" plain text. Taken for an announcement, it would swallow
    // the first 5 bytes of the tagged line.
    QTest::newRow("blanks inside a line end no announcement")
        << "* 1 OK {5}" + QByteArray(70, ' ') + "x\r\n" + tagged << qint64(-1) << Verdict::Fine
        << qsizetype(-1);
    QTest::newRow("more than the budget")
        << fetchLine("{6}", "abcdef") << qint64(5) << Verdict::OverBudget << qsizetype(28);
    QTest::newRow("a line that never ends")
        << "* 1 FETCH (BODY[] \"" + QByteArray(5000, 'x') << qint64(-1) << Verdict::LineTooLong
        << qsizetype(maxLine);
    // The line has 23 characters before its literal. They no longer count after it: 100 more bytes
    // pass and the 101st z is refused.
    QTest::newRow("a line goes on after a literal, counted from its end")
        << "* 1 FETCH (BODY[] {200}\r\n" + QByteArray(200, 'y') + QByteArray(101, 'z') << qint64(-1)
        << Verdict::LineTooLong << qsizetype(25 + 200 + 100);
}

void TestImapResponseBound::streams() {
    QFETCH(QByteArray, stream);
    QFETCH(qint64, budget);
    QFETCH(Verdict, verdict);
    QFETCH(qsizetype, passed);
    checkInPieces(stream, {budget}, verdict, passed);
}

void TestImapResponseBound::answers_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("responses");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<qsizetype>("passed"); // -1: all of it

    const QByteArray exists = "* 1 EXISTS\r\n";
    QTest::newRow("as many responses as allowed")
        << exists.repeated(3) + "7 OK done\r\n"
        << qint64(-1) << qint64(4) << Verdict::Fine << qsizetype(-1);
    // Four responses of 12 bytes pass, 48 in all, and the fifth stops at its asterisk, before
    // anything of it reaches the parser.
    QTest::newRow("one response more: refused from its first byte")
        << exists.repeated(5) << qint64(-1) << qint64(4) << Verdict::TooManyResponses
        << qsizetype(4 * exists.size());
    // A FETCH with two literals is one response; only the line ending without one ends it.
    const QByteArray twoLiterals = fetchLine("{3}", "abc").chopped(3) + " BODY[1] {2}\r\nxy)\r\n";
    // chopped(3) takes off the closing ")\r\n", so the second literal continues the same response.
    // Four literals then make two responses, just the number allowed.
    QTest::newRow("a response goes on after its literals")
        << twoLiterals + twoLiterals << qint64(-1) << qint64(2) << Verdict::Fine << qsizetype(-1);
    // Two CRLF lines of 2 bytes use up both responses; the bare LF would end a third, so 4 bytes
    // pass.
    QTest::newRow("empty lines count") << QByteArray("\r\n\r\n\n") << qint64(-1) << qint64(2)
                                       << Verdict::TooManyResponses << qsizetype(4);
    QTest::newRow("as many bytes as allowed") << exists + exists << qint64(2 * exists.size())
                                              << qint64(-1) << Verdict::Fine << qsizetype(-1);
    QTest::newRow("a byte more") << exists + exists + "*" << qint64(2 * exists.size()) << qint64(-1)
                                 << Verdict::AnswerTooLarge << qsizetype(2 * exists.size());
    // Literal bytes count, and whichever bound breaks first is the one named.
    QTest::newRow("literal bytes count") << fetchLine("{600}", QByteArray(600, 'a')) << qint64(500)
                                         << qint64(-1) << Verdict::AnswerTooLarge << qsizetype(500);
    QTest::newRow("the byte bound before the line bound")
        << QByteArray(150, 'x') << qint64(80) << qint64(-1) << Verdict::AnswerTooLarge
        << qsizetype(80);
    QTest::newRow("the line bound before the byte bound")
        << QByteArray(150, 'x') << qint64(140) << qint64(-1) << Verdict::LineTooLong
        << qsizetype(maxLine);
}

void TestImapResponseBound::answers() {
    QFETCH(QByteArray, stream);
    QFETCH(qint64, bytes);
    QFETCH(qint64, responses);
    QFETCH(Verdict, verdict);
    QFETCH(qsizetype, passed);
    checkInPieces(stream, {-1, bytes, responses}, verdict, passed);
}

// The first feed also shows that the count of accepted bytes may be left out. The second offers a
// harmless line: the old verdict must come back, and accepted starts at 1 so that the 0 can only
// have been written by feed().
void TestImapResponseBound::brokenStaysBroken() {
    ImapResponseBound bound(maxLine, maxLiteral);
    const QByteArray bad = "* 1 FETCH (BODY[] {5000}\r\n";
    QCOMPARE(bound.feed(bad.constData(), std::size_t(bad.size())), Verdict::LiteralTooLarge);
    std::size_t accepted = 1;
    QCOMPARE(bound.feed("OK\r\n", 4, &accepted), Verdict::LiteralTooLarge);
    QCOMPARE(accepted, std::size_t(0));
}

QTEST_GUILESS_MAIN(TestImapResponseBound)
#include "tst_imapresponsebound.moc"
