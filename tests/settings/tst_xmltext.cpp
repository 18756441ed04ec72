// config.xml in the encoding it declares: read in it, and saved so that it reads back the same.
#include "SettingsFixture.h"
#include "charset/Charset.h"
#include "settings/SettingsDocument.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Loads settings files in many encodings through SettingsDocument and checks the text, the error
// or the bytes written back. Two of the tests are driven by data rows: one compares attribute text
// or hands the expected error parts to checkLoad, the other calls recordSend and compares the
// saved file with bytes built through the charset functions. The last one puts a character into
// the tree that the file's encoding cannot hold. Tests that save work on a copy in a temporary
// folder, because recordSend writes to the path that was loaded.
class TestXmlText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void declaredEncodings_data();
    void declaredEncodings();
    void recordSendKeepsEncoding_data();
    void recordSendKeepsEncoding();
    void recordSendWritesUtf8WhatTheEncodingLacks();
};

void TestXmlText::declaredEncodings_data() {
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("models");
    QTest::addColumn<QString>("cities");
    // An empty list means that the file must load, and models and cities are compared; otherwise
    // both are ignored and may stay empty.
    QTest::addColumn<QStringList>("errorParts");

    const QString gbModels = u"甲型|乙型"_s;
    const QString gbCities = u"石家庄市|唐山市"_s;
    QTest::newRow("GB2312") << u"gb2312.xml"_s << gbModels << gbCities << QStringList();
    // Windows editors save GBK under that name.
    QTest::newRow("GB2312 holding a GBK character")
        << u"gb2312-from-windows.xml"_s << u"甲型|喆系列"_s << gbCities << QStringList();
    QTest::newRow("GBK") << u"gbk.xml"_s << u"甲型|喆系列"_s << gbCities << QStringList();
    // This character lies beyond the 16-bit range: a surrogate pair in a QString, four bytes in
    // GB18030.
    QTest::newRow("GB18030, four-byte character")
        << u"gb18030.xml"_s << u"甲型|𠮷系列"_s << gbCities << QStringList();
    QTest::newRow("Big5") << u"big5.xml"_s << gbModels << u"臺北市|高雄市"_s << QStringList();
    QTest::newRow("UTF-16 LE with byte-order mark")
        << u"utf16le-bom.xml"_s << gbModels << gbCities << QStringList();
    QTest::newRow("UTF-8 without declaration")
        << u"utf8-undeclared.xml"_s << gbModels << gbCities << QStringList();

    // Where the declaration gives version 1.0 first, with single spaces, 30 characters come before
    // the encoding's name, so column 31 is its first letter.
    QTest::newRow("unknown encoding")
        << u"unknown-encoding.xml"_s << QString() << QString()
        << positionParts(1, 31) + QStringList{u"未知的编码“GB2313”"_s};
    // The comment on the first line is the first non-ASCII text.
    QTest::newRow("GB bytes without declaration")
        << u"gb-undeclared.xml"_s << QString() << QString()
        << positionParts(1, 6) + QStringList{u"按 UTF-8 编码无法读取的字节 0xD1"_s};
    // 0xE5 opens a three-byte UTF-8 sequence: the message names this lead byte and its position,
    // not the byte at which the sequence breaks off.
    QTest::newRow("truncated multi-byte sequence")
        << u"truncated.xml"_s << QString() << QString()
        << positionParts(5, 25) + QStringList{u"按 UTF-8 编码无法读取的字节 0xE5"_s};
    QTest::newRow("UTF-16 declared in a file of single bytes")
        << u"utf16-declared-bytewise.xml"_s << QString() << QString()
        << positionParts(1, 31) + QStringList{u"文件内容不是声明的编码“UTF-16”"_s};
}

void TestXmlText::declaredEncodings() {
    QFETCH(QString, fixtureName);
    QFETCH(QString, models);
    QFETCH(QString, cities);
    QFETCH(QStringList, errorParts);

    const QString path = fixture(u"encodings/"_s + fixtureName);
    if (!errorParts.isEmpty()) {
        // Added here because they are expected of every failing row: the general message and the
        // name of the file.
        checkLoad(path, errorParts << u"配置文件格式错误"_s << fixtureName);
        return;
    }
    SettingsDocument settings;
    settings.load(path);
    const pugi::xml_node lists = requireChildElement(settings.root(), "COMBOBOXS");
    QCOMPARE(attributeText(requireChildElement(lists, "CBB_MODEL"), "items"), models);
    // The cities are in the items of the first child of CBB_REGION, whereas CBB_MODEL carries its
    // items itself.
    QCOMPARE(attributeText(requireChildElement(lists, "CBB_REGION").first_child(), "items"),
             cities);
    // The comment too: every character of the file is read in its encoding.
    const pugi::xml_node comment = settings.document().find_child(
        [](pugi::xml_node node) { return node.type() == pugi::node_comment; });
    // If the file had no comment, find_child would give a null node with an empty value, and this
    // check would fail without a crash.
    QVERIFY(QString::fromUtf8(comment.value()).contains(u"下拉"_s));
}

void TestXmlText::recordSendKeepsEncoding_data() {
    QTest::addColumn<QString>("fixtureName");
    // The encoding the saved bytes must be in, which need not be the declared name: the GB2312
    // rows expect GBK.
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("byteOrderMark");

    // What a strict GB2312 reader finds in a file of GB2312 characters is unchanged too: GBK
    // writes them with the same bytes.
    QTest::newRow("GB2312") << u"encodings/gb2312.xml"_s << QByteArray("GBK") << QByteArray();
    QTest::newRow("GB2312 holding a GBK character")
        << u"encodings/gb2312-from-windows.xml"_s << QByteArray("GBK") << QByteArray();
    QTest::newRow("GBK") << u"encodings/gbk.xml"_s << QByteArray("GBK") << QByteArray();
    QTest::newRow("GB18030") << u"encodings/gb18030.xml"_s << QByteArray("GB18030") << QByteArray();
    QTest::newRow("Big5") << u"encodings/big5.xml"_s << QByteArray("Big5") << QByteArray();
    QTest::newRow("UTF-16 LE with byte-order mark")
        << u"encodings/utf16le-bom.xml"_s << QByteArray("UTF-16LE") << QByteArray("\xFF\xFE");
    QTest::newRow("ISO-8859-1") << u"latin1.xml"_s << QByteArray("ISO-8859-1") << QByteArray();
    // No declaration was there, and none is added.
    QTest::newRow("UTF-8 without declaration")
        << u"encodings/utf8-undeclared.xml"_s << QByteArray("UTF-8") << QByteArray();
    // Not the encoding pseudo-attribute: the file is UTF-8, and stays so however often it is
    // saved (Café must not become CafÃ©).
    QTest::newRow("xencoding") << u"xencoding.xml"_s << QByteArray("UTF-8") << QByteArray();
}

// The expected file is made without the XML parser: decode the original, insert the attribute as
// plain text, encode again. Any change in quotes, indentation or line ends made by the save
// therefore shows up as a difference.
void TestXmlText::recordSendKeepsEncoding() {
    QFETCH(QString, fixtureName);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, byteOrderMark);

    QTemporaryDir dir;
    const QString path = copyOf(dir, fixtureName);
    QVERIFY(!path.isEmpty());
    // Must be read before recordSend, which overwrites this file.
    const QByteArray original = fileBytes(path);
    const QDateTime now = at(2025, 1, 2, 3, 4, 5);

    SettingsDocument settings;
    settings.load(path);
    settings.recordSend(now, QLocale(u"zh_CN"_s));
    const QByteArray saved = fileBytes(path);

    // Byte for byte the maker's file, in its encoding, with the one attribute added.
    QVERIFY(original.startsWith(byteOrderMark));
    // The mark is cut off before decoding and put back in front of the expected bytes, so the
    // charset functions see text only.
    const std::optional<QString> text =
        charset::decode(QByteArrayView(original).sliced(byteOrderMark.size()), encoding);
    QVERIFY(text);
    // The replacement is done on a copy, as text is const. If the file lacked a bare SAMPLE tag,
    // nothing would be inserted and the comparison below would fail on the added attribute.
    const std::optional<QByteArray> expected = charset::encode(
        QString(*text).replace(u"<SAMPLE>"_s, u"<SAMPLE sendDateTime=\"2025/01/02 03:04:05\">"_s),
        encoding);
    QVERIFY(expected);
    QCOMPARE(saved, byteOrderMark + *expected);

    // Read back, the same tree; saved again, the same bytes.
    SettingsDocument reloaded;
    reloaded.load(path);
    QCOMPARE(rawText(reloaded.document()), rawText(settings.document()));
    // The same time is recorded again, so the attribute already there has to be overwritten; a
    // second one beside it would change the bytes.
    reloaded.recordSend(now, QLocale(u"zh_CN"_s));
    QCOMPARE(fileBytes(path), saved);
}

void TestXmlText::recordSendWritesUtf8WhatTheEncodingLacks() {
    QTemporaryDir dir;
    const QString path = copyOf(dir, u"encodings/gb2312.xml"_s);
    QVERIFY(!path.isEmpty());

    SettingsDocument settings;
    settings.load(path);
    // Node handles refer to the tree inside settings, so this edit is part of what recordSend
    // saves. The last character is in neither GB2312 nor GBK, which leaves no way to write it in
    // the file's own encoding.
    requireChildElement(requireChildElement(settings.root(), "COMBOBOXS"), "CBB_DUTY")
        .attribute("items")
        .set_value(u"工程师|𠮷"_s.toUtf8().constData());
    settings.recordSend(at(2025, 1, 2, 3, 4, 5), QLocale(u"zh_CN"_s));

    // The declaration has to change together with the bytes, or the next load would read UTF-8 as
    // GB2312.
    QVERIFY(fileBytes(path).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    SettingsDocument reloaded;
    reloaded.load(path);
    QCOMPARE(rawText(reloaded.document()), rawText(settings.document()));
}

QTEST_GUILESS_MAIN(TestXmlText)
#include "tst_xmltext.moc"
