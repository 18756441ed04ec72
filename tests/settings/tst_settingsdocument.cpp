// config.xml as a document: loading it and what a load refuses (XmlChecks), finding its
// elements and attributes, recording a send without losing anything, and the shipped file.
#include "SettingsFixture.h"
#include "settings/SettingsDocument.h"
#include "settings/XmlText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Returns the path, or an empty string when the file cannot be opened or the write falls short, so
// callers check for that first. The file is closed on return, so a load that follows reads the
// whole content.
QString writeFile(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath(u"config.xml"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

// Lists the kinds of a node's direct children in document order. White space kept as a node would
// show up as an extra "text", and a kind without a case of its own, such as CDATA, as "other".
QStringList childKinds(pugi::xml_node parent) {
    QStringList kinds;
    for (pugi::xml_node child : parent.children()) {
        switch (child.type()) {
        case pugi::node_element:
            kinds << u"element"_s;
            break;
        case pugi::node_comment:
            kinds << u"comment"_s;
            break;
        case pugi::node_pi:
            kinds << u"pi"_s;
            break;
        case pugi::node_pcdata:
            kinds << u"text"_s;
            break;
        default:
            kinds << u"other"_s;
        }
    }
    return kinds;
}

// `depth` elements, each inside the one before.
QByteArray nested(int depth) {
    // All on one line, with opening tags of 8 characters, so level n starts at column 8 * (n - 1)
    // + 1.
    return QByteArray("<SAMPLE>").repeated(depth) + QByteArray("</SAMPLE>").repeated(depth);
}

} // namespace

// Follows config.xml through its life: load() builds a pugixml tree or raises an error, the
// lookups read that tree, and recordSend() sets sendDateTime and writes the file back. Slots that
// save do so in a temporary directory of their own, which leaves the fixtures as they are for the
// others. Errors are compared by parts of their Chinese messages, so a change of wording there has
// to be made here too.
class TestSettingsDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadErrors_data();
    void loadErrors();
    void loadFaults_data();
    void loadFaults();
    void loadKeepsCommentsPisAndTextButNoWhitespace();
    void findsPrefixedElements();
    void lookups_data();
    void lookups();
    void requireChildElementNamesTheMissingElement();
    void attributeTextIsEmptyWithoutAttribute_data();
    void attributeTextIsEmptyWithoutAttribute();

    void recordSendKeepsEverything_data();
    void recordSendKeepsEverything();
    void recordSendWithoutSampleRaises();
    void lineBreaksKept_data();
    void lineBreaksKept();
    void recordSendAfterFailedLoadSaysSo_data();
    void recordSendAfterFailedLoadSaysSo();

    void shippedConfigIsComplete();
};

void TestSettingsDocument::loadErrors_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("expectedParts");

    const QString missing = fixture(u"does-not-exist.xml"_s);
    // An empty list of parts stands for a load that must succeed.
    QTest::newRow("good") << fixture(u"good.xml"_s) << QStringList();
    QTest::newRow("missing file") << missing
                                  << QStringList{u"找不到配置文件"_s,
                                                 QDir::toNativeSeparators(missing)};
    // Column counts characters: the line holds four Chinese characters before the error. The
    // parser's verdict is told in Chinese too.
    QTest::newRow("malformed") << fixture(u"malformed.xml"_s)
                               << QStringList{u"格式错误"_s, u"malformed.xml"_s, u"第 4 行"_s,
                                              u"第 29 列"_s, u"：开始标记有误"_s};
    QTest::newRow("no root element")
        << fixture(u"empty.xml"_s) << QStringList{u"格式错误"_s, u"第 1 行"_s, u"：没有根元素"_s};
}

void TestSettingsDocument::loadErrors() {
    QFETCH(QString, fileName);
    QFETCH(QStringList, expectedParts);

    checkLoad(fileName, expectedParts);
}

void TestSettingsDocument::loadFaults_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expectedParts"); // empty: loads

    // The deepest nesting still accepted; the next row goes one level further and is refused at
    // the opening tag of level 257, column 8 * 256 + 1 = 2049.
    QTest::newRow("256 levels") << nested(256) << QStringList();
    QTest::newRow("257 levels") << nested(257)
                                << positionParts(1, 8 * 256 + 1) +
                                       QStringList{u"嵌套超过 256 层"_s};
    // 40,000 levels of a 260 KB file once took 3.2 GB to save.
    QTest::newRow("40000 levels") << nested(40000) << QStringList{u"嵌套超过 256 层"_s};

    // The message quotes the reference as the file spells it, in decimal or hexadecimal and with
    // its leading zeros.
    const auto reference = [](const char* written) {
        return QStringList{u"字符引用 %1 不代表任何字符"_s.arg(QString::fromLatin1(written))};
    };
    QTest::newRow("&#0; in an attribute")
        << QByteArray("<SAMPLE>\n<CBB_MODEL items=\"a&#0;|b\"/></SAMPLE>")
        << positionParts(2, 1) + reference("&#0;");
    // In text the position is where the text begins: column 9, right after the 8 characters of the
    // opening tag, although the reference itself stands at column 10.
    QTest::newRow("&#x0000; in text") << QByteArray("<SAMPLE>甲&#x0000;乙</SAMPLE>")
                                      << positionParts(1, 9) + reference("&#x0000;");
    QTest::newRow("surrogate") << QByteArray("<SAMPLE a=\"&#xD800;\"/>") << reference("&#xD800;");
    // 1114112 is 0x110000, the first number past the last Unicode code point.
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("<SAMPLE a=\"&#1114112;\"/>") << reference("&#1114112;");
    // 0x100000000 is 2 to the power of 32, which becomes 0 when cut to 32 bits; the message must
    // still quote the number as written.
    QTest::newRow("wraps around to 0")
        << QByteArray("<SAMPLE a=\"&#x100000000;\"/>") << reference("&#x100000000;");
    // Guards against refusing too much: two valid references, a capital X and a missing semicolon,
    // which make no reference in XML, and the same characters inside a comment, CDATA and a
    // processing instruction.
    QTest::newRow("references that are text stay text")
        << QByteArray("<SAMPLE a=\"&#65;&#x4e2d;&#X0;&#0\"><!-- &#0; --><![CDATA[&#0;]]>"
                      "<?pi &#0;?></SAMPLE>")
        << QStringList();
    QTest::newRow("NUL character") << QByteArray("<SAMPLE>\n<A/>\0<B/></SAMPLE>", 27)
                                   << positionParts(2, 5) + QStringList{u"空字符"_s};
}

void TestSettingsDocument::loadFaults() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expectedParts);

    QTemporaryDir dir;
    const QString path = writeFile(dir, content);
    QVERIFY(!path.isEmpty());
    // A refused load must also name the file. Rows that load keep their list empty, since adding
    // these parts would turn them into expected failures.
    if (!expectedParts.isEmpty())
        expectedParts << u"配置文件格式错误"_s << QDir::toNativeSeparators(path);
    checkLoad(path, expectedParts);
}

void TestSettingsDocument::loadKeepsCommentsPisAndTextButNoWhitespace() {
    SettingsDocument settings;
    settings.load(fixture(u"region-nodes.xml"_s));
    const pugi::xml_node regions =
        requireChildElement(requireChildElement(settings.root(), "COMBOBOXS"), "CBB_REGION");
    // Exactly five nodes: the line breaks and indentation between them must not appear as text,
    // while real text must.
    QCOMPARE(childKinds(regions),
             (QStringList{u"element"_s, u"comment"_s, u"pi"_s, u"text"_s, u"element"_s}));
}

void TestSettingsDocument::findsPrefixedElements() {
    SettingsDocument settings;
    settings.load(fixture(u"prefixed.xml"_s));
    // The root is found although its name carries a prefix, and the name is kept with it; the
    // lookups below then ask for names without one.
    QCOMPARE(settings.root().name(), "s:SAMPLE");
    const pugi::xml_node model =
        requireChildElement(requireChildElement(settings.root(), "COMBOBOXS"), "CBB_MODEL");
    QCOMPARE(attributeText(model, "items"), u"带前缀"_s);
}

void TestSettingsDocument::lookups_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("expectedId");

    // The comment, the processing instruction and the text all say LIST ahead of the elements, so
    // a lookup that matched anything but elements would stop too early.
    const QByteArray mixed = "<root><!-- LIST --><?LIST x?>LIST<other:LIST id='prefixed'/>"
                             "<LIST id='first'/><LIST id='second'/></root>";
    // A name without a prefix matches an element with any prefix, so document order decides and
    // other:LIST wins over the plain LIST after it.
    QTest::newRow("prefixed comes first") << mixed << QByteArray("LIST") << u"prefixed"_s;
    QTest::newRow("qualified name") << mixed << QByteArray("other:LIST") << u"prefixed"_s;
    QTest::newRow("first of two") << QByteArray(
                                         "<root><LIST id='first'/><LIST id='second'/></root>")
                                  << QByteArray("LIST") << u"first"_s;
    QTest::newRow("case is exact")
        << QByteArray("<root><list id='lower'/><LIST id='upper'/></root>") << QByteArray("LIST")
        << u"upper"_s;
    // Only what follows the colon is the local name, here x.
    QTest::newRow("prefix alone is no match")
        << QByteArray("<root><LIST:x id='x'/></root>") << QByteArray("LIST") << QString();
    QTest::newRow("grandchild is no match")
        << QByteArray("<root><a><LIST id='deep'/></a></root>") << QByteArray("LIST") << QString();
    QTest::newRow("missing") << mixed << QByteArray("COMBOBOXS") << QString();
}

void TestSettingsDocument::lookups() {
    QFETCH(QByteArray, xml);
    QFETCH(QByteArray, name);
    QFETCH(QString, expectedId);

    pugi::xml_document document;
    QVERIFY(document.load_string(xml.constData(), parseOptions));
    const pugi::xml_node root = document.first_child();
    // Taken before the lookup, as the comparison at the end needs the untouched document.
    const QByteArray before = rawText(document);

    const pugi::xml_node found = findChildElement(root, name.toStdString());
    QCOMPARE(bool(found), !expectedId.isEmpty());
    // Runs for rows without a match as well: a null node has to give empty text, which equals
    // their empty expectedId.
    QCOMPARE(attributeText(found, "id"), expectedId);
    // A lookup never adds anything to the document.
    QCOMPARE(rawText(document), before);
}

// The error has to name the element that is missing, as that is what tells a user where to mend
// the configuration.
void TestSettingsDocument::requireChildElementNamesTheMissingElement() {
    pugi::xml_document document;
    QVERIFY(document.load_string("<SAMPLE><COMBOBOXS/></SAMPLE>"));

    const QString missingChild =
        errorOf([&] { requireChildElement(document.first_child(), "CBB_MODEL"); });
    QVERIFY2(missingChild.contains(u"缺少元素"_s) && missingChild.contains(u"CBB_MODEL"_s),
             qPrintable(missingChild));
    // Looking below an element that is itself absent reports, never dereferences.
    const QString missingParent =
        errorOf([&] { requireChildElement(pugi::xml_node(), "COMBOBOXS"); });
    QVERIFY2(missingParent.contains(u"COMBOBOXS"_s), qPrintable(missingParent));
}

void TestSettingsDocument::attributeTextIsEmptyWithoutAttribute_data() {
    QTest::addColumn<int>("childIndex");
    QTest::addColumn<QString>("expected");

    // The indexes count the top-level nodes of the document in the test below. The declaration is
    // node 0 only because parseOptions keeps it; without that, A would move to index 0 and the
    // rows would no longer fit.
    QTest::newRow("declaration") << 0 << QString();
    QTest::newRow("element with it") << 1 << u"北京市"_s;
    QTest::newRow("element without it") << 2 << QString();
    QTest::newRow("comment") << 3 << QString();
    QTest::newRow("processing instruction") << 4 << QString();
    QTest::newRow("null node") << 99 << QString();
}

void TestSettingsDocument::attributeTextIsEmptyWithoutAttribute() {
    QFETCH(int, childIndex);
    QFETCH(QString, expected);

    // The declaration keeps its pseudo-attributes as attributes in pugixml; they are no
    // attributes of the document.
    pugi::xml_document document;
    QVERIFY(document.load_string("<?xml version='1.0' parentText='x'?>"
                                 "<A parentText='北京市'/><B/><!-- c --><?pi parentText='x'?>",
                                 parseOptions));
    // Stepping past the last sibling gives a null node and ends the loop, so index 99 ends at null
    // after five steps.
    pugi::xml_node node = document.first_child();
    for (int i = 0; i < childIndex && node; ++i)
        node = node.next_sibling();

    QCOMPARE(attributeText(node, "parentText"), expected);
}

void TestSettingsDocument::recordSendKeepsEverything_data() {
    QTest::addColumn<QString>("fixtureName");

    QTest::newRow("attribute replaced") << u"good.xml"_s;
    QTest::newRow("attribute created") << u"region-nodes.xml"_s;
    QTest::newRow("document type kept") << u"doctype.xml"_s;
}

void TestSettingsDocument::recordSendKeepsEverything() {
    QFETCH(QString, fixtureName);

    QTemporaryDir dir;
    const QString path = copyOf(dir, fixtureName);
    QVERIFY(!path.isEmpty());
    const QDateTime now = at(2025, 1, 2, 3, 4, 5);
    // A German locale would put the day first. The stored text must be year first all the same,
    // and must read back under this locale.
    const QLocale locale(u"de_DE"_s);

    SettingsDocument settings;
    settings.load(path);
    settings.recordSend(now, locale);

    // What the file must hold: the original tree with only sendDateTime set.
    pugi::xml_document expected;
    QVERIFY(expected.load_file(fixture(fixtureName).toLocal8Bit().constData(), parseOptions));
    pugi::xml_node sample = expected.child("SAMPLE");
    // Setting a value on a null pugixml attribute does nothing, so the attribute has to be created
    // first. It is appended last, where the saved file must have it as well.
    if (!sample.attribute("sendDateTime"))
        sample.append_attribute("sendDateTime");
    sample.attribute("sendDateTime").set_value("2025.01.02 03:04:05");

    pugi::xml_document saved;
    QVERIFY(saved.load_file(path.toLocal8Bit().constData(), parseOptions));
    // Both sides are parsed with the same options, so this compares the trees; layout that the
    // parser drops is checked separately on the bytes below.
    QCOMPARE(rawText(saved), rawText(expected));

    const QByteArray bytes = fileBytes(path);
    // A declaration where the maker's file had one, none where it had none.
    QCOMPARE(bytes.startsWith("<?xml version=\"1.0\""),
             fileBytes(fixture(fixtureName)).startsWith("<?xml version=\"1.0\""));
    // The tree comparison cannot see indentation: a save must put the element on a line of its own
    // behind one tab.
    QVERIFY(bytes.contains("\n\t<COMBOBOXS"));
    // Saving must leave nothing beside config.xml, such as a temporary or backup file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"config.xml"_s});
    // Reads from the tree in memory, not the file, so the loaded document must show the new time
    // without another load. The time has whole seconds, which is all the stored text can hold.
    QCOMPARE(::parseSendDateTime(attributeText(settings.root(), "sendDateTime"), locale),
             std::optional<QDateTime>(now));
}

void TestSettingsDocument::lineBreaksKept_data() {
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<bool>("crLf");

    QTest::newRow("CR LF in UTF-8") << u"good.xml"_s << true;
    QTest::newRow("CR LF in GB2312") << u"encodings/gb2312.xml"_s << true;
    QTest::newRow("CR LF in UTF-16") << u"encodings/utf16le-bom.xml"_s << true;
    QTest::newRow("LF") << u"good.xml"_s << false;
}

// A file saved on Windows keeps its CR LF, however it is encoded; one with LF keeps LF.
void TestSettingsDocument::lineBreaksKept() {
    QFETCH(QString, fixtureName);
    QFETCH(bool, crLf);

    // Decoded first so that line breaks are replaced as characters, whatever their bytes are; in
    // UTF-16 a break takes two bytes for each character.
    const DecodedXml original = decodeXml(fileBytes(fixture(fixtureName)));
    QString text = original.text;
    // Counts on bare LF in the decoded text; a CR LF already there would become CR CR LF.
    if (crLf)
        text.replace(u"\n"_s, u"\r\n"_s);
    // A comment of two lines, whose break is the file's too.
    text.replace(u"<SAMPLE"_s,
                 u"<!-- 第一行%1第二行 -->%1<SAMPLE"_s.arg(crLf ? u"\r\n"_s : u"\n"_s));
    // Written back in the fixture's own encoding, so the load meets that encoding together with
    // the changed line breaks.
    const std::optional<QByteArray> bytes = encodeXml(text.toUtf8(), original.encoding);
    QVERIFY(bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.xml"_s);
    QVERIFY(writeBytes(path, *bytes));

    SettingsDocument settings;
    settings.load(path);
    settings.recordSend(at(2025, 1, 2, 3, 4, 5), QLocale(u"zh_CN"_s));
    const QString saved = decodeXml(fileBytes(path)).text;
    // Without this, a file saved all on one line would pass the two counts below with zeros.
    QVERIFY(saved.count(u'\n') > 4);
    // As many CR LF as LF means that no LF stands alone; the same count of CR in the next check
    // means that no CR does either.
    QCOMPARE(saved.count(u"\r\n"_s), crLf ? saved.count(u'\n') : 0);
    QCOMPARE(saved.count(u'\r'), crLf ? saved.count(u'\n') : 0);
    QVERIFY2(saved.contains(crLf ? u"第一行\r\n第二行"_s : u"第一行\n第二行"_s), qPrintable(saved));
}

void TestSettingsDocument::recordSendWithoutSampleRaises() {
    QTemporaryDir dir;
    const QString path = copyOf(dir, u"no-sample.xml"_s);
    QVERIFY(!path.isEmpty());
    const QByteArray before = fileBytes(path);

    SettingsDocument settings;
    settings.load(path);
    // A document with another root loads without an error but has no root() to offer; only
    // recordSend() raises.
    QVERIFY(!settings.root());
    const QString error =
        errorOf([&] { settings.recordSend(at(2025, 1, 2, 3, 4, 5), QLocale(u"zh_CN"_s)); });
    QVERIFY2(error.contains(u"SAMPLE"_s), qPrintable(error));
    QCOMPARE(fileBytes(path), before);
}

void TestSettingsDocument::recordSendAfterFailedLoadSaysSo_data() {
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("whereItFailed");

    QTest::newRow("malformed") << u"malformed.xml"_s << u"第 4 行"_s;
    // Only the start of a position is expected here, without a line number.
    QTest::newRow("bytes not in the declared encoding") << u"encodings/truncated.xml"_s << u"第 "_s;
}

void TestSettingsDocument::recordSendAfterFailedLoadSaysSo() {
    QFETCH(QString, fixtureName);
    QFETCH(QString, whereItFailed);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.xml"_s);
    // The broken file is copied under the name config.xml, so the attempt to record a send can
    // only touch the copy.
    QVERIFY(QFile::copy(fixture(fixtureName), path));
    const QByteArray before = fileBytes(path);

    SettingsDocument settings;
    const QString loadError = errorOf([&] { settings.load(path); });
    QVERIFY(!loadError.isEmpty());
    const QString error =
        errorOf([&] { settings.recordSend(at(2025, 1, 2, 3, 4, 5), QLocale(u"zh_CN"_s)); });
    // The second error carries the whole first one, so the user learns why nothing could be saved,
    // with the place of the fault.
    QVERIFY2(error.contains(u"无法读取"_s) && error.contains(loadError), qPrintable(error));
    QVERIFY2(error.contains(whereItFailed), qPrintable(error));
    // After a failed load there is no SAMPLE to find either, and reporting it as missing would
    // hide the real cause.
    QVERIFY2(!error.contains(u"缺少元素"_s), qPrintable(error));
    // The file on disk must stay byte for byte as it was, for its owner to repair.
    QCOMPARE(fileBytes(path), before);
}

void TestSettingsDocument::shippedConfigIsComplete() {
    // How fast it loads is the benchmark's business (scripts/bench, the pick lists' rows).
    SettingsDocument settings;
    settings.load(QStringLiteral(TEST_SOURCE_DIR "/../resources/config.xml"));

    QVERIFY(settings.root());
    // A new installation has sent nothing yet; the first recordSend() creates the attribute.
    QVERIFY(!settings.root().attribute("sendDateTime"));
    const pugi::xml_node lists = requireChildElement(settings.root(), "COMBOBOXS");
    for (const char* name : {"CBB_MODEL", "CBB_PERSON", "CBB_PURPOSE", "CBB_DUTY", "CBB_REGION"}) {
        const QStringList entries =
            attributeText(requireChildElement(lists, name), "items").split(u'|');
        // A null QString equals an empty one, so this finds the empty entries left by a doubled,
        // leading or trailing bar. A list without items splits into one empty entry and fails too.
        QVERIFY2(entries.size() >= 3 && !entries.contains(QString()), name);
    }

    const pugi::xml_node regions = requireChildElement(lists, "CBB_REGION");
    const QStringList provinces = attributeText(regions, "items").split(u'|');
    QCOMPARE(provinces.size(), 34);
    qsizetype cities = 0;
    for (const QString& province : provinces) {
        // pugixml compares UTF-8 bytes, and the array must live until the search below is done.
        const QByteArray wanted = province.toUtf8();
        const pugi::xml_node child =
            regions.find_child_by_attribute("parentText", wanted.constData());
        // Each province on offer needs a child whose parentText is spelled exactly the same, or it
        // would have no cities to choose from.
        QVERIFY2(child, qPrintable(province));
        const QStringList names = attributeText(child, "items").split(u'|');
        QVERIFY2(!names.contains(QString()) && !names.contains(u"市辖区"_s), qPrintable(province));
        cities += names.size();
    }
    // A rough floor for all 34 provinces together, which catches a list that was cut short but
    // still has an entry for each province.
    QVERIFY2(cities > 300, qPrintable(QString::number(cities)));
}

QTEST_GUILESS_MAIN(TestSettingsDocument)
#include "tst_settingsdocument.moc"
