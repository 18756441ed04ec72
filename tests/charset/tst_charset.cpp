/*
 * Pins down which texts, bytes and names the charset functions accept and what they give back. Qt
 * Test fills a table from each slot ending in _data, then runs its partner once per row. Wherever
 * a row's text encodes, the bytes are decoded again and must give the same text, so a substituted
 * character fails. The tests share only two constant strings with lone surrogates and can run in
 * any order.
 */
#include "charset/Charset.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCharset : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the slots by name: renaming one without its _data partner leaves QFETCH with
    // no columns to read.
    void gb2312Repertoire_data();
    void gb2312Repertoire();
    void exactEncoding_data();
    void exactEncoding();
    void strictDecoding_data();
    void strictDecoding();
    void unknownNames();
    void declaredGb2312_data();
    void declaredGb2312();
};

namespace {

// Together D842 and DFB7 would be U+20BB7, the 𠮷 of the tables below. Here each stands next to an
// "a" instead of its other half, so neither is a character.
const QString loneHigh = QString(QChar(0xD842)) + u"a"_s;
const QString loneLow = u"a"_s + QChar(0xDFB7);

} // namespace

// Only what GB 2312 itself holds may travel as gb2312; the rest must take GB18030.
void TestCharset::gb2312Repertoire_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inGb2312");

    QTest::newRow("plain") << u"样品申请\t数量 100，联系：张三 abc@example.com"_s << true;
    QTest::newRow("full-width punctuation") << u"（）“”、。《》"_s << true;
    // GB18030 writes 〇 as A9 96; the second byte lies below A1, outside the GB 2312 grid, so a
    // wider converter would let it through.
    QTest::newRow("ideographic zero") << u"二〇二五年"_s << false;
    QTest::newRow("telephone sign") << u"℡ 010"_s << false;
    QTest::newRow("small roman numeral") << u"ⅱ"_s << false;
    QTest::newRow("parenthesized stock") << u"㈱"_s << false;
    QTest::newRow("katakana middle dot") << u"・"_s << true;
    QTest::newRow("acute accent, read as ＇ by some") << u"´"_s << false;
    QTest::newRow("fullwidth apostrophe") << u"＇"_s << false;
    QTest::newRow("prolonged sound mark") << u"ー"_s << false;
    QTest::newRow("black down triangle") << u"▼"_s << false;
    QTest::newRow("next line control") << u"a\u0085b"_s << false;
    QTest::newRow("private use") << u"\uE000"_s << false;
    QTest::newRow("outside the BMP") << u"𠮷野家"_s << false;
    QTest::newRow("lone high surrogate") << loneHigh << false;
}

void TestCharset::gb2312Repertoire() {
    QFETCH(QString, text);
    QFETCH(bool, inGb2312);

    const std::optional<QByteArray> bytes = charset::encodeGb2312(text);
    QCOMPARE(bytes.has_value(), inGb2312);
    if (bytes)
        QCOMPARE(charset::decode(*bytes, "GB2312"), std::optional<QString>(text));
}

void TestCharset::exactEncoding_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected"); // empty: not encodable

    QTest::newRow("gb2312") << u"中文"_s << "GB2312"_ba
                            << "\xD6\xD0\xCE\xC4"_ba;
    QTest::newRow("gb18030 zero") << u"〇"_s << "GB18030"_ba
                                  << "\xA9\x96"_ba;
    QTest::newRow("gb18030 four bytes") << u"𠮷"_s << "GB18030"_ba
                                        << "\x95\x34\xB2\x35"_ba;
    // Four-byte codes count up from 81 30 81 30 for U+0080, so U+0085 is five further on.
    QTest::newRow("gb18030 next line") << u"\u0085"_s << "GB18030"_ba
                                       << "\x81\x30\x81\x35"_ba;
    // GB18030 covers all of Unicode, yet half a pair has no code and the whole text is refused.
    QTest::newRow("gb18030 lone high surrogate") << loneHigh << "GB18030"_ba << QByteArray();
    QTest::newRow("gb18030 lone low surrogate") << loneLow << "GB18030"_ba << QByteArray();
    QTest::newRow("latin-1 cannot hold Chinese") << u"Café 中"_s << "ISO-8859-1"_ba << QByteArray();
    QTest::newRow("big5") << u"樣品"_s << "Big5"_ba
                          << "\xBC\xCB\xAB\x7E"_ba;
}

void TestCharset::exactEncoding() {
    QFETCH(QString, text);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);

    const std::optional<QByteArray> bytes = charset::encode(text, name);
    // An empty expectation means a refusal, so a text that encodes to no bytes cannot be a row
    // here.
    QCOMPARE(bytes.has_value(), !expected.isEmpty());
    if (bytes) {
        QCOMPARE(*bytes, expected);
        QCOMPARE(charset::decode(*bytes, name), std::optional<QString>(text));
    }
}

void TestCharset::strictDecoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("badOffset"); // -1: decodes

    QTest::newRow("gbk") << "ab\xB2\xE2\xCA\xD4"_ba
                         << "GBK"_ba << u"ab测试"_s << qsizetype(-1);
    // The mark FF FE selects the byte order and is not part of the text: 2D 4E then reads as
    // U+4E2D.
    QTest::newRow("utf-16le with bom") << "\xFF\xFE\x2D\x4E\x41\x00"_ba
                                       << "UTF-16"_ba << u"中A"_s << qsizetype(-1);
    // The offset is that of the lead byte whose partner is missing, 2, not the end of the input,
    // 3.
    QTest::newRow("truncated gb2312") << "ab\xD6"_ba
                                      << "GB2312"_ba << QString() << qsizetype(2);
    QTest::newRow("gb bytes read as utf-8") << "<a>\xD6\xD0</a>"_ba
                                            << "UTF-8"_ba << QString() << qsizetype(3);
    QTest::newRow("invalid gb18030 pair") << "x\xA1\x20"_ba
                                          << "GB18030"_ba << QString() << qsizetype(1);
}

void TestCharset::strictDecoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, name);
    QFETCH(QString, text);
    QFETCH(qsizetype, badOffset);

    // Starts at 0, which no row expects, so decode must set it on success as well, to -1.
    qsizetype offset = 0;
    const std::optional<QString> decoded = charset::decode(bytes, name, &offset);
    QCOMPARE(offset, badOffset);
    QCOMPARE(decoded.has_value(), badOffset < 0);
    if (decoded)
        QCOMPARE(*decoded, text);
}

void TestCharset::unknownNames() {
    // The last name is seven bytes long, its NUL included; cut at the NUL it would pass as GB2312.
    for (const QByteArray& name : {"x-no-such-charset"_ba, QByteArray(), "GB2312\0"_ba}) {
        QVERIFY2(!charset::isKnown(name), name.constData());
        QVERIFY(!charset::encode(u"a"_s, name));
        QVERIFY(!charset::decode("a", name));
    }
    QVERIFY(charset::isKnown("gb18030"));
    QVERIFY(charset::isKnown("GBK"));
}

// A file declared GB2312 reads as its Windows editor wrote it (GBK); a mail its declared charset
// rejects reads as GB18030, which parts from GBK at A2E3.
void TestCharset::declaredGb2312_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("inFile");
    QTest::addColumn<QString>("inMail");

    const QString asGbk = u"喆\uE76C"_s;
    const QString asGb18030 = u"喆€"_s;
    QTest::newRow("GB2312") << "GB2312"_ba << asGbk << asGb18030;
    QTest::newRow("EUC-CN") << "EUC-CN"_ba << asGbk << asGb18030;
    QTest::newRow("csGB2312") << "csGB2312"_ba << asGbk << asGb18030;
    QTest::newRow("gbk") << "gbk"_ba << asGbk << asGb18030;
    QTest::newRow("GB18030 goes by itself") << "GB18030"_ba << asGb18030 << QString();
    // 86 cannot begin a UTF-8 sequence, so the file reading fails and value_or turns that into
    // empty text.
    QTest::newRow("UTF-8 has no fallback") << "UTF-8"_ba << QString() << QString();
}

void TestCharset::declaredGb2312() {
    QFETCH(QByteArray, name);
    QFETCH(QString, inFile);
    QFETCH(QString, inMail);

    // 喆 lies outside GB 2312 but inside GBK.
    const QByteArray bytes = "\x86\xB4\xA2\xE3"_ba;
    QCOMPARE(charset::decode(bytes, charset::fileConverter(name)).value_or(QString()), inFile);
    const std::optional<QByteArray> fallback = charset::mailFallbackConverter(name);
    // Empty text stands both for having no fallback and for a fallback that cannot read the bytes.
    QCOMPARE(fallback ? charset::decode(bytes, *fallback).value_or(QString()) : QString(), inMail);
}

// A core application without a GUI is enough here. The moc file is included below because the
// Q_OBJECT class is defined in this source, not in a header.
QTEST_GUILESS_MAIN(TestCharset)
#include "tst_charset.moc"
