#include "mail/UnEncryptString.h"
#include "maker/encipher/EncryptString.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

class TestUnEncryptString : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deciphers_data();
    void deciphers();
    void chainsEachPairToThePreviousOne();
    void refusesMalformedSource_data();
    void refusesMalformedSource();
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

QTEST_GUILESS_MAIN(TestUnEncryptString)
#include "tst_unencryptstring.moc"
