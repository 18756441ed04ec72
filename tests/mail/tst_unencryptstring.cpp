#include "mail/MailSettingsFile.h"
#include "mail/UnEncryptString.h"
#include "maker/encipher/EncryptString.h"
#include "support/ToolRun.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The tool prints text lines, which end in CR LF on Windows.
#ifdef Q_OS_WIN
const QString lineEnd = u"\r\n"_s;
#else
const QString lineEnd = u"\n"_s;
#endif

ToolRun runEncipher(const QStringList& arguments, const QByteArray& input = {}) {
    return runTool(QStringLiteral(ENCIPHER_PROGRAM), arguments, input);
}

} // namespace

class TestUnEncryptString : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deciphers_data();
    void deciphers();
    void chainsEachPairToThePreviousOne();
    void refusesMalformedSource_data();
    void refusesMalformedSource();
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

// The expected values follow from the stored bytes by hand; "k" is 0x6B.
void TestUnEncryptString::deciphers_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("plain");

    // 0x20 ^ 0x6B = 0x4B, greater than the start value 0x0A: 0x4B - 0x0A = 0x41.
    QTest::newRow("subtracting branch") << u"0A20"_s << u"k"_s << u"A"_s;
    QTest::newRow("lower-case digits") << u"0a20"_s << u"k"_s << u"A"_s;
    // 0x6B ^ 0x6B = 0, not greater than 0: wraps to 0 + 255 - 0.
    QTest::newRow("equality wraps to 255") << u"006B"_s << u"k"_s << u"\u00FF"_s;
    // 0x7B ^ 0x6B = 0x10 <= 0xF0: 0x10 + 255 - 0xF0 = 0x1F (adding 256 would give 0x20).
    QTest::newRow("wrap adds 255") << u"F07B"_s << u"k"_s << u"\u001F"_s;
    // Key "ab" in turn: a, b, then a again. Stored: 0x78^'a' = 0x19; (0x78+0x19)^'b' = 0xF3;
    // 0x78+0xF3 exceeds 255, so 0x78+0xF3-255 = 0x6C is stored as 0x6C^'a' = 0x0D.
    QTest::newRow("key used in turn") << u"0019F30D"_s << u"ab"_s << u"xxx"_s;
    // Odd length 5: the single last digit is ignored.
    QTest::newRow("odd length ignores last digit") << u"0A20F"_s << u"k"_s << u"A"_s;
    // Length 3: the third digit alone is a pair: 0x5 ^ 0x6B = 0x6E, minus 0x0A = 0x64.
    QTest::newRow("length 3 reads one digit") << u"0A5"_s << u"k"_s << u"d"_s;
    // Key characters are UTF-16 code units: 0x20 ^ 0x4E2D = 0x4E0D, minus 0x0A.
    QTest::newRow("wide key character") << u"0A20"_s << u"\u4E2D"_s << u"\u4E03"_s;
}

void TestUnEncryptString::deciphers() {
    QFETCH(QString, source);
    QFETCH(QString, key);
    QFETCH(QString, plain);
    QCOMPARE(UnEncryptString(source, key), plain);
}

void TestUnEncryptString::chainsEachPairToThePreviousOne() {
    const QString key = u"k3y"_s;
    const QString original = EncryptString(u"abcd"_s, key, 0x42);
    QString changed = original;
    changed.replace(4, 2, original.mid(4, 2) == u"00" ? u"01"_s : u"00"_s); // second character

    const QString before = UnEncryptString(original, key);
    const QString after = UnEncryptString(changed, key);
    QCOMPARE(before, u"abcd"_s);
    QCOMPARE(after.at(0), before.at(0));
    QVERIFY(after.at(1) != before.at(1));
    QVERIFY(after.at(2) != before.at(2));
    QCOMPARE(after.at(3), before.at(3));
}

void TestUnEncryptString::refusesMalformedSource_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString() << u"k"_s;
    QTest::newRow("one digit") << u"0"_s << u"k"_s;
    QTest::newRow("start value only") << u"0A"_s << u"k"_s;
    QTest::newRow("start value not hexadecimal") << u"ZZ20"_s << u"k"_s;
    QTest::newRow("later pair not hexadecimal") << u"0A202G"_s << u"k"_s;
    QTest::newRow("space inside a pair") << u"0A 2"_s << u"k"_s;
    QTest::newRow("empty key") << u"0A20"_s << QString();
}

void TestUnEncryptString::refusesMalformedSource() {
    QFETCH(QString, source);
    QFETCH(QString, key);
    try {
        UnEncryptString(source, key);
        QFAIL("no error raised");
    } catch (const std::runtime_error& error) {
        QVERIFY(!QString::fromUtf8(error.what()).isEmpty());
    }
}

void TestUnEncryptString::roundTripsThroughTheEncipheringTool() {
    QRandomGenerator random(20240601);
    const QRegularExpression upperHex(u"^([0-9A-F]{2})+$"_s);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int textLength = random.bounded(1, 41);
        for (int i = 0; i < textLength; ++i)
            text += QChar(char16_t(random.bounded(1, 256)));
        QString key;
        const int keyLength = random.bounded(1, 13);
        for (int i = 0; i < keyLength; ++i)
            key += QChar(char16_t(random.bounded(0, 256)));
        const int start = random.bounded(256);

        const QString enciphered = EncryptString(text, key, start);
        QVERIFY(upperHex.match(enciphered).hasMatch());
        QCOMPARE(enciphered.size(), 2 + 2 * text.size());
        QCOMPARE(UnEncryptString(enciphered, key), text);
    }
}

void TestUnEncryptString::encipheringRefusesWhatItCannotRepresent_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("start");
    QTest::newRow("Chinese character") << u"a\u4E2D"_s << u"k"_s << 0;
    QTest::newRow("NUL character") << u"a\u0000"_s << u"k"_s << 0;
    QTest::newRow("key beyond 255") << u"a"_s << u"k\u4E2D"_s << 0;
    QTest::newRow("empty key") << u"a"_s << QString() << 0;
    QTest::newRow("empty text") << QString() << u"k"_s << 0;
    QTest::newRow("start value 256") << u"a"_s << u"k"_s << 256;
}

void TestUnEncryptString::encipheringRefusesWhatItCannotRepresent() {
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(int, start);
    QVERIFY_THROWS_EXCEPTION(EncipherError, EncryptString(text, key, start));
}

void TestUnEncryptString::encipherProgramPrintsAndRefuses() {
    ToolRun run =
        runEncipher({u"--key"_s, u"abcdefghij"_s, u"--start"_s, u"0x5A"_s, u"user@example.com"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromLatin1(run.out).trimmed(),
             EncryptString(u"user@example.com"_s, u"abcdefghij"_s, 0x5A));

    // Texts from standard input, one per line, keep a password out of the command line.
    run = runEncipher({u"--key"_s, u"k"_s}, "first\nsecond\n");
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = QString::fromLatin1(run.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(UnEncryptString(lines.at(0), u"k"_s), u"first"_s);
    QCOMPARE(UnEncryptString(lines.at(1), u"k"_s), u"second"_s);

    // The refusal comes before any value is printed, names every text that fails and where, and
    // never what the account data holds.
    run = runEncipher({u"--key"_s, u"k"_s}, "ok\nab\u7533\u8BF7\n\ntoo\n"_ba);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    const QString error = QString::fromUtf8(run.err);
    QVERIFY2(error.contains(u"第 2 段 / text 2: 文字的第 3 个字符无法加密"_s) &&
                 error.contains(u"character 3 of the text cannot be represented"_s) &&
                 error.contains(u"第 3 段 / text 3: 空文字无法加密"_s) &&
                 !error.contains(u"text 4"_s),
             qPrintable(error));
    QVERIFY(!error.contains(u"申"_s) && !error.contains(u"7533"_s) && !error.contains(u"U+"_s));
}

// Nothing enciphered is no success: a script would paste an empty line into mail.ini.
void TestUnEncryptString::encipherProgramRefusesEmptyInput() {
    const ToolRun run = runEncipher({u"--key"_s, u"k"_s});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    const QString error = QString::fromUtf8(run.err);
    QVERIFY2(error.contains(u"没有要加密的文字"_s) && error.contains(u"nothing to encipher"_s),
             qPrintable(error));
}

// As the help says: decimal, or hexadecimal after 0x; a leading zero does not make it octal.
void TestUnEncryptString::encipherStartIsDecimalOrHexadecimal_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("value");
    QTest::newRow("leading zero") << u"010"_s << 10;
    QTest::newRow("leading zero before 8") << u"08"_s << 8;
    QTest::newRow("decimal") << u"255"_s << 255;
    QTest::newRow("hexadecimal") << u"0x1F"_s << 0x1F;
    QTest::newRow("hexadecimal, capital X") << u"0X1f"_s << 0x1F;
}

void TestUnEncryptString::encipherStartIsDecimalOrHexadecimal() {
    QFETCH(QString, start);
    QFETCH(int, value);
    const ToolRun run = runEncipher({u"--key"_s, u"k"_s, u"--start"_s, start, u"user"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromLatin1(run.out), EncryptString(u"user"_s, u"k"_s, value) + lineEnd);
}

void TestUnEncryptString::encipherProgramUsageErrors_data() {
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
void TestUnEncryptString::encipherProgramUsageErrors() {
    QFETCH(QStringList, arguments);
    const ToolRun run = runEncipher(arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    const QString error = QString::fromUtf8(run.err);
    QVERIFY2(error.startsWith(u"sample-request-encipher: "_s) && error.contains(u"--help"_s),
             qPrintable(error));
    QVERIFY(!error.contains(u"\u9F99"_s));
}

void TestUnEncryptString::encipherHelpIsInChineseAndEnglish() {
    const ToolRun run = runEncipher({u"--help"_s});
    QCOMPARE(run.exitCode, 0);
    const QString help = QString::fromUtf8(run.out);
    QVERIFY2(help.contains(u"为 mail.ini 加密文字"_s) && help.contains(u"Enciphers texts"_s) &&
                 help.contains(u"2 用法错误 / usage error"_s),
             qPrintable(help));
}

// Every printable ASCII character, twice first, inside and twice last in a key: the line printed
// for mail.ini gives the program's own loader back the very same key.
void TestUnEncryptString::keyLineReadsBackThroughTheLoader() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (char16_t code = 0x20; code < 0x7F; ++code) {
        const QChar c(code);
        const QString key = QString(2, c) + u"k"_s + c + u"y"_s + QString(2, c);
        const ToolRun run = runEncipher({u"--key"_s, key, u"--key-line"_s});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith("key=") && run.out.endsWith('\n'));
        QCOMPARE(run.out.count('\n'), 1);

        QFile ini(dir.filePath(u"mail.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[MailSettings]\nhost=smtp.example.com\nport=25\nuserName=5AA3\n"
                  "password=5AA3\nsenderAddress=5AA3\nrecipientAddress=s@example.com\n" +
                  run.out + "tls=starttls\n");
        ini.close();
        const MailSettingsLoad load = loadMailSettings(dir.path());
        QVERIFY2(load.problem.isEmpty(), qPrintable(load.problem));
        QVERIFY2(load.settings.key == key, run.out.constData());
    }
}

void TestUnEncryptString::keyNeedingTheKeyLineIsPointedOut_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("needsKeyLine");
    QTest::newRow("letters and digits") << u"TenCharKey"_s << false;
    QTest::newRow("other plain signs") << u"a=b#c!d@e"_s << false;
    QTest::newRow("backslash") << u"ab\\cd"_s << true;
    QTest::newRow("double quote") << u"ab\"cd"_s << true;
    QTest::newRow("semicolon") << u"ab;cd"_s << true;
    QTest::newRow("comma") << u"ab,cd"_s << true;
    QTest::newRow("space at an end") << u"abcd "_s << true;
    QTest::newRow("at sign first") << u"@@abcd"_s << true;
}

void TestUnEncryptString::keyNeedingTheKeyLineIsPointedOut() {
    QFETCH(QString, key);
    QFETCH(bool, needsKeyLine);
    const ToolRun run = runEncipher({u"--key"_s, key, u"--start"_s, u"7"_s, u"user"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromLatin1(run.out), EncryptString(u"user"_s, key, 7) + lineEnd);
    QCOMPARE(run.err.contains("--key-line"), needsKeyLine);
    QVERIFY(!run.err.contains(key.toUtf8()));
}

QTEST_GUILESS_MAIN(TestUnEncryptString)
#include "tst_unencryptstring.moc"
