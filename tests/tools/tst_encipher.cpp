// sample-request-encipher and EncryptString, the inverse of UnEncryptString: what it writes
// deciphers to the same text, what it cannot represent is refused, and its key line reads back.
#include "mail/MailSettingsFile.h"
#include "mail/UnEncryptString.h"
#include "maker/encipher/EncryptString.h"
#include "support/ToolRun.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The tool prints text lines, which end in CR LF on Windows.
#ifdef Q_OS_WIN
const QString lineEnd = u"\r\n"_s;
#else
const QString lineEnd = u"\n"_s;
#endif

// ENCIPHER_PROGRAM is a macro holding the program to run. The input defaults to nothing, so a call
// without it and without a text argument leaves the program no text at all.
ToolRun runEncipher(const QStringList& arguments, const QByteArray& input = {}) {
    return runTool(QStringLiteral(ENCIPHER_PROGRAM), arguments, input);
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the test of the same name then runs once per row, reading the row with QFETCH. The first two
// tests call EncryptString directly; the others start the built program and look at its exit code
// and both output streams.
class TestEncipher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTripsThroughTheEncipheringTool();
    void encipheringRefusesWhatItCannotRepresent_data();
    void encipheringRefusesWhatItCannotRepresent();
    void encipherProgramPrintsAndRefuses();
    void encipherProgramRefusesEmptyInput();
    void encipherStartIsDecimalOrHexadecimal_data();
    void encipherStartIsDecimalOrHexadecimal();
    void encipherProgramUsageErrors_data();
    void encipherProgramUsageErrors();
    void encipherHelpIsInChineseAndEnglish();
    void keyLineReadsBackThroughTheLoader();
    void keyNeedingTheKeyLineIsPointedOut_data();
    void keyNeedingTheKeyLineIsPointedOut();
};

void TestEncipher::roundTripsThroughTheEncipheringTool() {
    // The fixed seed gives the same texts, keys and start values on every run, so a failing round
    // can be repeated.
    QRandomGenerator random(20240601);
    // Whole pairs of capital hexadecimal digits and nothing else; an odd digit or a lower-case one
    // fails the match.
    const QRegularExpression upperHex(u"^([0-9A-F]{2})+$"_s);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        // The upper bound of bounded() is excluded, so this gives 1 to 40 characters. Zero is left
        // out because an empty text is refused.
        const int textLength = random.bounded(1, 41);
        for (int i = 0; i < textLength; ++i)
            text += QChar(char16_t(random.bounded(1, 256)));
        QString key;
        // 1 to 12 characters, again never empty. Unlike the text, whose characters start at 1, a
        // key may contain character 0, so both ranges end at 255 but begin differently.
        const int keyLength = random.bounded(1, 13);
        for (int i = 0; i < keyLength; ++i)
            key += QChar(char16_t(random.bounded(0, 256)));
        const int start = random.bounded(256);

        const QString enciphered = EncryptString(text, key, start);
        QVERIFY(upperHex.match(enciphered).hasMatch());
        // Two digits per character and two more in front of or among them: 1 character gives 4
        // digits, 40 give 82. UnEncryptString is not told the start value, so the enciphered text
        // itself must carry what it needs.
        QCOMPARE(enciphered.size(), 2 + 2 * text.size());
        QCOMPARE(UnEncryptString(enciphered, key), text);
    }
}

// Each row breaks one rule and is valid in the rest, so a row that fails to throw names the
// missing check.
void TestEncipher::encipheringRefusesWhatItCannotRepresent_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("start");
    QTest::newRow("Chinese character") << u"a\u4E2D"_s << u"k"_s << 0;
    // The _s literal takes its length from the compiler, so the NUL stays in the string as a
    // second character instead of ending it.
    QTest::newRow("NUL character") << u"a\u0000"_s << u"k"_s << 0;
    QTest::newRow("key beyond 255") << u"a"_s << u"k\u4E2D"_s << 0;
    QTest::newRow("empty key") << u"a"_s << QString() << 0;
    QTest::newRow("empty text") << QString() << u"k"_s << 0;
    // The round trip draws start values from 0 to 255; this is the first one beyond them.
    QTest::newRow("start value 256") << u"a"_s << u"k"_s << 256;
}

void TestEncipher::encipheringRefusesWhatItCannotRepresent() {
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(int, start);
    // Passes only when an EncipherError is thrown; no exception, or one of an unrelated type,
    // fails the row.
    QVERIFY_THROWS_EXCEPTION(EncipherError, EncryptString(text, key, start));
}

void TestEncipher::encipherProgramPrintsAndRefuses() {
    ToolRun run =
        runEncipher({u"--key"_s, u"abcdefghij"_s, u"--start"_s, u"0x5A"_s, u"user@example.com"_s});
    QCOMPARE(run.exitCode, 0);
    // With the start value given, the output is predictable and can be compared with EncryptString
    // directly. trimmed() takes off the line end, whichever the platform uses.
    QCOMPARE(QString::fromLatin1(run.out).trimmed(),
             EncryptString(u"user@example.com"_s, u"abcdefghij"_s, 0x5A));

    // Texts from standard input, one per line, keep a password out of the command line.
    run = runEncipher({u"--key"_s, u"k"_s}, "first\nsecond\n");
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = QString::fromLatin1(run.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // No --start was given here, so the test does not assume a value for it: it deciphers each
    // line and compares the texts, which also shows that their order is kept.
    QCOMPARE(UnEncryptString(lines.at(0), u"k"_s), u"first"_s);
    QCOMPARE(UnEncryptString(lines.at(1), u"k"_s), u"second"_s);

    // The refusal comes before any value is printed, names every text that fails and where, and
    // never what the account data holds.
    run = runEncipher({u"--key"_s, u"k"_s}, "ok\nab\u7533\u8BF7\n\ntoo\n"_ba);
    QCOMPARE(run.exitCode, 1);
    // The first text, "ok", could be enciphered, yet even its value must not appear once another
    // text fails.
    QCOMPARE(run.out, QByteArray());
    const QString error = QString::fromUtf8(run.err);
    // Texts are counted from 1 and the empty line counts too: "ok" is 1, the one with Chinese
    // characters is 2 and fails at its third character, the empty line is 3, and "too" is 4, which
    // is valid and so must not be named.
    QVERIFY2(error.contains(u"第 2 段 / text 2: 文字的第 3 个字符无法加密"_s) &&
                 error.contains(u"character 3 of the text cannot be represented"_s) &&
                 error.contains(u"第 3 段 / text 3: 空文字无法加密"_s) &&
                 !error.contains(u"text 4"_s),
             qPrintable(error));
    // The offending character must not leak in any form: neither itself, nor its hexadecimal code,
    // nor the U+ notation.
    QVERIFY(!error.contains(u"申"_s) && !error.contains(u"7533"_s) && !error.contains(u"U+"_s));
}

// Nothing enciphered is no success: a script would paste an empty line into mail.ini.
void TestEncipher::encipherProgramRefusesEmptyInput() {
    const ToolRun run = runEncipher({u"--key"_s, u"k"_s});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    const QString error = QString::fromUtf8(run.err);
    QVERIFY2(error.contains(u"没有要加密的文字"_s) && error.contains(u"nothing to encipher"_s),
             qPrintable(error));
}

// As the help says: decimal, or hexadecimal after 0x; a leading zero does not make it octal.
void TestEncipher::encipherStartIsDecimalOrHexadecimal_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("value");
    // Read as octal, 010 would be 8; the expected 10 tells the two readings apart.
    QTest::newRow("leading zero") << u"010"_s << 10;
    // 8 is no octal digit, so a parser that guesses the base from the leading zero would reject
    // this valid value.
    QTest::newRow("leading zero before 8") << u"08"_s << 8;
    QTest::newRow("decimal") << u"255"_s << 255;
    QTest::newRow("hexadecimal") << u"0x1F"_s << 0x1F;
    QTest::newRow("hexadecimal, capital X") << u"0X1f"_s << 0x1F;
}

void TestEncipher::encipherStartIsDecimalOrHexadecimal() {
    QFETCH(QString, start);
    QFETCH(int, value);
    const ToolRun run = runEncipher({u"--key"_s, u"k"_s, u"--start"_s, start, u"user"_s});
    QCOMPARE(run.exitCode, 0);
    // Compares the complete output, line end included, so an extra line or a stray space fails
    // too.
    QCOMPARE(QString::fromLatin1(run.out), EncryptString(u"user"_s, u"k"_s, value) + lineEnd);
}

// Each row has a single mistake in an otherwise valid command line. The start values 256 and 0x100
// are the same number, one past the largest allowed, written both ways.
void TestEncipher::encipherProgramUsageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{u"--key"_s, u"k"_s, u"--colour"_s, u"a"_s};
    QTest::newRow("no key") << QStringList{u"a"_s};
    QTest::newRow("empty key") << QStringList{u"--key"_s, QString(), u"a"_s};
    QTest::newRow("wide key") << QStringList{u"--key"_s, u"k\u9F99"_s, u"a"_s};
    QTest::newRow("start 256") << QStringList{u"--key"_s, u"k"_s, u"--start"_s, u"256"_s, u"a"_s};
    QTest::newRow("start not a number")
        << QStringList{u"--key"_s, u"k"_s, u"--start"_s, u"x"_s, u"a"_s};
    QTest::newRow("start 0x100") << QStringList{u"--key"_s, u"k"_s, u"--start"_s, u"0x100"_s,
                                                u"a"_s};
    QTest::newRow("start 0x alone")
        << QStringList{u"--key"_s, u"k"_s, u"--start"_s, u"0x"_s, u"a"_s};
}

// Usage errors exit with 2, as those of the other tools, print nothing on standard output, point
// to --help and never echo the key.
void TestEncipher::encipherProgramUsageErrors() {
    QFETCH(QStringList, arguments);
    const ToolRun run = runEncipher(arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    const QString error = QString::fromUtf8(run.err);
    QVERIFY2(error.startsWith(u"sample-request-encipher: "_s) && error.contains(u"--help"_s),
             qPrintable(error));
    // Only the "wide key" row contains this character, so this is where the key would show if the
    // message repeated it; for the other rows it holds trivially.
    QVERIFY(!error.contains(u"\u9F99"_s));
}

void TestEncipher::encipherHelpIsInChineseAndEnglish() {
    const ToolRun run = runEncipher({u"--help"_s});
    QCOMPARE(run.exitCode, 0);
    const QString help = QString::fromUtf8(run.out);
    QVERIFY2(help.contains(u"为 mail.ini 加密文字"_s) && help.contains(u"Enciphers texts"_s) &&
                 help.contains(u"2 用法错误 / usage error"_s),
             qPrintable(help));
}

// Every printable ASCII character, twice first, inside and twice last in a key: the line printed
// for mail.ini gives the program's own loader back the very same key.
void TestEncipher::keyLineReadsBackThroughTheLoader() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Runs from the space, 0x20, to the tilde, 0x7E, which makes 95 keys and as many runs of the
    // program.
    for (char16_t code = 0x20; code < 0x7F; ++code) {
        const QChar c(code);
        // For the semicolon the key is ";;k;y;;". The ends catch trimming and quoting mistakes,
        // the middle catches separators and escapes.
        const QString key = QString(2, c) + u"k"_s + c + u"y"_s + QString(2, c);
        const ToolRun run = runEncipher({u"--key"_s, key, u"--key-line"_s});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith("key=") && run.out.endsWith('\n'));
        // One line end only: the output is put between other lines of the file below, and a second
        // one would mean the key had spilled over.
        QCOMPARE(run.out.count('\n'), 1);

        QFile ini(dir.filePath(u"mail.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Only the key line differs from round to round. It is inserted as printed, and "tls="
        // relies on the line end that the program wrote.
        ini.write("[MailSettings]\nhost=smtp.example.com\nport=25\nuserName=5AA3\n"
                  "password=5AA3\nsenderAddress=5AA3\nrecipientAddress=s@example.com\n" +
                  run.out + "tls=starttls\n");
        // Closing writes out what QFile still buffers; the loader opens the file by itself and
        // would otherwise find it incomplete.
        ini.close();
        const MailSettingsLoad load = loadMailSettings(dir.path());
        QVERIFY2(load.problem.isEmpty(), qPrintable(load.problem));
        QVERIFY2(load.settings.key == key, run.out.constData());
    }
}

void TestEncipher::keyNeedingTheKeyLineIsPointedOut_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("needsKeyLine");
    QTest::newRow("letters and digits") << u"TenCharKey"_s << false;
    // Has an at sign inside the key, which needs no key line; the last row has it first, where it
    // does.
    QTest::newRow("other plain signs") << u"a=b#c!d@e"_s << false;
    QTest::newRow("backslash") << u"ab\\cd"_s << true;
    QTest::newRow("double quote") << u"ab\"cd"_s << true;
    QTest::newRow("semicolon") << u"ab;cd"_s << true;
    QTest::newRow("comma") << u"ab,cd"_s << true;
    QTest::newRow("space at an end") << u"abcd "_s << true;
    QTest::newRow("at sign first") << u"@@abcd"_s << true;
}

void TestEncipher::keyNeedingTheKeyLineIsPointedOut() {
    QFETCH(QString, key);
    QFETCH(bool, needsKeyLine);
    const ToolRun run = runEncipher({u"--key"_s, key, u"--start"_s, u"7"_s, u"user"_s});
    // A key that needs the key line is still accepted: the value is printed as usual and the
    // advice goes to standard error alone.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromLatin1(run.out), EncryptString(u"user"_s, key, 7) + lineEnd);
    QCOMPARE(run.err.contains("--key-line"), needsKeyLine);
    QVERIFY(!run.err.contains(key.toUtf8()));
}

// Supplies a main() with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestEncipher)
#include "tst_encipher.moc"
