/*
 * Checks the settings document from end to end: loading and refusing files, looking up elements
 * and attributes, converting send times, and writing a send time back to disk. The helpers put a
 * config.xml into a temporary folder or point at a fixture, SettingsDocument loads it, and the
 * outcome is compared as error text, as a tree in one line or as raw bytes. Errors arrive as
 * std::runtime_error and are turned into text by errorOf, which checkLoad builds on. Tests that
 * save work on a copy in their own folder, and those that block writing do so after the copy and
 * the load.
 */
#include "charset/Charset.h"
#include "settings/ConfigFile.h"
#include "settings/DateTimeValue.h"
#include "settings/SettingsDocument.h"

#include "support/FileSizeLimit.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// TEST_FIXTURES_DIR must be defined as a string literal, since it is joined to the next literal at
// compile time. `name` may include a subfolder, as in "encodings/gbk.xml".
QString fixture(const QString& name) {
    return QStringLiteral(TEST_FIXTURES_DIR "/settings/") + name;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of a fixture in the test's own folder, so that saving never touches the source tree.
QString copyOf(const QString& folder, const QString& fixtureName) {
    const QString path = QDir(folder).filePath(u"config.xml"_s);
    // QFile::copy does not overwrite, so an earlier copy has to go first. Where there is none, the
    // failed removal is of no concern.
    QFile::remove(path);
    if (!QFile::copy(fixture(fixtureName), path))
        return {};
    // The copy may come with the fixture's permissions; from a read-only source tree it would
    // otherwise not be writable.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QString copyOf(const QTemporaryDir& dir, const QString& fixtureName) {
    return copyOf(dir.path(), fixtureName);
}

// Returns an empty path when opening or writing fails, which the caller checks. The QFile is
// destroyed on return, so the bytes are flushed before the caller loads the path.
QString writeFile(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath(u"config.xml"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

// The error text of `action`, or an empty text when it raised none.
template <typename Action> QString errorOf(Action action) {
    // Catches std::runtime_error and what derives from it. Another exception type passes through
    // and is not mistaken for an expected error text.
    try {
        action();
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// By default pugixml drops comments, processing instructions, the declaration and the document
// type. These flags keep them in the tree, so that their loss in a save shows up in a comparison.
// Text of nothing but whitespace is still dropped, so indentation plays no part.
constexpr unsigned int parseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi |
                                      pugi::parse_declaration | pugi::parse_doctype;

// The whole tree in one line, for comparing two documents node by node.
QByteArray rawText(const pugi::xml_document& document) {
    // pugixml hands over its output in pieces, so the writer appends them instead of keeping the
    // last one.
    struct Writer final : pugi::xml_writer {
        QByteArray bytes;
        void write(const void* data, size_t size) override {
            bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        }
    } writer;
    // Raw format leaves out indentation and line breaks. pugixml writes a default declaration for
    // a tree that has none, so whether a file had a declaration must be checked on its bytes, as
    // recordSendKeepsEverything does.
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

// Lists the direct children in document order and does not descend. CDATA sections and other kinds
// without a case of their own come out as "other".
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

// Without a time zone argument QDateTime takes local time, so the same call can mean another
// instant on another machine while its wall clock stays the same.
QDateTime at(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Loads the file and checks the outcome: no error and a SAMPLE element, or an error holding
// every one of `expectedParts` and an empty document.
void checkLoad(const QString& fileName, const QStringList& expectedParts) {
    SettingsDocument settings;
    const QString error = errorOf([&] { settings.load(fileName); });
    // The name is kept even when loading failed. A failing QCOMPARE here leaves this helper and
    // not the test that called it, so callers make checkLoad their last step.
    QCOMPARE(settings.fileName(), fileName);
    // An empty list is the sign that the file must load, so a caller expecting an error has to
    // name at least one part of it.
    if (expectedParts.isEmpty()) {
        QCOMPARE(error, QString());
        QVERIFY(settings.root());
        return;
    }
    for (const QString& part : expectedParts)
        QVERIFY2(error.contains(part), qPrintable(error));
    // Nothing half-parsed stays behind for a later save to write over the file.
    QVERIFY(!settings.root());
    // A null root alone would prove little: a file without a SAMPLE element loads and has none
    // either. The document must not even hold a comment or a declaration.
    QVERIFY(!settings.document().first_child());
}

// `depth` elements, each inside the one before.
QByteArray nested(int depth) {
    // nested(2) gives `<SAMPLE><SAMPLE></SAMPLE></SAMPLE>`, all on one line.
    return QByteArray("<SAMPLE>").repeated(depth) + QByteArray("</SAMPLE>").repeated(depth);
}

// Line and column are two separate parts, so a message may put other words between them.
QStringList positionParts(int line, int column) {
    return {u"第 %1 行"_s.arg(line), u"第 %1 列"_s.arg(column)};
}

// A 64 KiB tmpfs mounted on a folder for as long as the object lives, where mounting is allowed.
class SmallTmpfs {
public:
    // Runs the system's mount program and waits for it. A program that cannot start, crashes or
    // returns something other than 0, as it does without the privilege to mount, leaves m_mounted
    // false; the constructor itself reports nothing, so the caller has to ask mounted().
    explicit SmallTmpfs(const QString& path) : m_path(path) {
        QProcess mount;
        mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, path});
        m_mounted = mount.waitForFinished() && mount.exitStatus() == QProcess::NormalExit &&
                    mount.exitCode() == 0;
    }
    // Unmounting is tried only after a successful mount, so a failed one does not touch whatever
    // else is mounted on the path.
    ~SmallTmpfs() {
        if (m_mounted)
            QProcess::execute(u"umount"_s, {m_path});
    }
    // A copy would unmount the same folder a second time.
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool mounted() const { return m_mounted; }

    // Takes every free byte, so that the next write fails.
    void fill() const {
        // Unbuffered, so that a write reaches the file system at once and its result tells whether
        // space was left. The file remains after the call, and folder listings made later include
        // it.
        QFile filler(m_path + u"/filler"_s);
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        // A short write still counts as progress; the loop ends when write returns 0 or -1.
        while (filler.write(block) > 0) {
        }
    }

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace

// Qt Test finds the tests through the meta-object, which is why they are slots, and runs them in
// the order declared here. Several slots carry the name of the free function they test, which is
// then called with a leading `::`.
class TestSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadErrors_data();
    void loadErrors();
    void refusesWhatIsNoConfigFile_data();
    void refusesWhatIsNoConfigFile();
    void loadFaults_data();
    void loadFaults();
    void declaredEncodings_data();
    void declaredEncodings();
    void loadKeepsCommentsPisAndTextButNoWhitespace();
    void findsPrefixedElements();
    void lookups_data();
    void lookups();
    void requireChildElementNamesTheMissingElement();
    void attributeTextIsEmptyWithoutAttribute_data();
    void attributeTextIsEmptyWithoutAttribute();

    void formatSendDateTime_data();
    void formatSendDateTime();
    void roundTripUnderLocale_data();
    void roundTripUnderLocale();
    void parseSendDateTime_data();
    void parseSendDateTime();

    void dateTimeValue_data();
    void dateTimeValue();
    void dateTimeValueMinutes();
    void dateTimeValueKeepsWallClockOnDstDay();

    void recordSendKeepsEverything_data();
    void recordSendKeepsEverything();
    void recordSendKeepsEncoding_data();
    void recordSendKeepsEncoding();
    void recordSendWritesUtf8WhatTheEncodingLacks();
    void recordSendWithoutSampleRaises();
    void recordSendAfterFailedLoadSaysSo_data();
    void recordSendAfterFailedLoadSaysSo();
    void failedSaveLeavesOldFile();
    void fullDiskLeavesOldFile_data();
    void fullDiskLeavesOldFile();

    void shippedConfigIsComplete();
};

void TestSettings::loadErrors_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("expectedParts");

    // The path serves both as the file to load and, with native separators, as a part of the
    // expected message.
    const QString missing = fixture(u"does-not-exist.xml"_s);
    QTest::newRow("good") << fixture(u"good.xml"_s) << QStringList();
    QTest::newRow("missing file") << missing
                                  << QStringList{u"找不到配置文件"_s,
                                                 QDir::toNativeSeparators(missing)};
    // Column counts characters: the line holds four Chinese characters before the error. The
    // parser's verdict is told in Chinese too.
    QTest::newRow("malformed") << fixture(u"malformed.xml"_s)
                               << QStringList{u"格式错误"_s, u"malformed.xml"_s, u"第 4 行"_s,
                                              u"第 29 列"_s, u"：开始标记有误"_s};
    // An XML document needs a root element, so a file without one is reported as malformed, with a
    // position, and is not taken for empty settings.
    QTest::newRow("no root element")
        << fixture(u"empty.xml"_s) << QStringList{u"格式错误"_s, u"第 1 行"_s, u"：没有根元素"_s};
}

void TestSettings::loadErrors() {
    QFETCH(QString, fileName);
    QFETCH(QStringList, expectedParts);

    checkLoad(fileName, expectedParts);
}

void TestSettings::refusesWhatIsNoConfigFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");

    QTest::newRow("folder") << u"folder"_s << u"配置文件不是普通文件"_s;
    // Opening a FIFO for reading normally blocks until a writer appears, so a load that simply
    // opened this path would hang here instead of failing.
    QTest::newRow("FIFO without a writer") << u"fifo"_s << u"配置文件不是普通文件"_s;
    // This device has no end, so reading it until the end would not finish; it has to be refused
    // by its kind. Unlike the other rows, this one gives the path itself as `kind`.
    QTest::newRow("endless device") << u"/dev/zero"_s << u"配置文件不是普通文件"_s;
    QTest::newRow("one byte over the limit") << u"large"_s << u"配置文件过大"_s;
}

void TestSettings::refusesWhatIsNoConfigFile() {
    QFETCH(QString, kind);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QString path = dir.filePath(u"config.xml"_s);
    if (kind == u"folder"_s) {
        QVERIFY(QDir(dir.path()).mkdir(u"config.xml"_s));
    } else if (kind == u"fifo"_s) {
#ifdef Q_OS_UNIX
        // mkfifo takes the path as bytes in the file system's encoding and returns 0 on success;
        // mode 0600 lets the owner read and write.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#else
        QSKIP("no FIFOs here");
#endif
    } else if (kind == u"large"_s) {
        // Sparse: no disk space is used.
        QFile large(path);
        // One byte more than the limit is the smallest size that must be refused. `large` is
        // closed at the end of this block, before the file is loaded.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(maxConfigFileSize + 1));
    } else {
        // Rows that name no kind of file to create use `kind` as an existing path, and are skipped
        // where the system has no such path.
        path = kind;
        if (!QFile::exists(path))
            QSKIP("no such device here");
    }

    checkLoad(path, {expected, QDir::toNativeSeparators(path)});
}

void TestSettings::loadFaults_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expectedParts"); // empty: loads

    // 256 is the deepest nesting accepted and 257, in the next row, the first refused, so the pair
    // pins the limit from both sides.
    QTest::newRow("256 levels") << nested(256) << QStringList();
    QTest::newRow("257 levels") << nested(257)
                                << positionParts(1, 8 * 256 + 1) +
                                       QStringList{u"嵌套超过 256 层"_s};
    // 40,000 levels of a 260 KB file once took 3.2 GB to save.
    QTest::newRow("40000 levels") << nested(40000) << QStringList{u"嵌套超过 256 层"_s};

    // Builds the expected phrase around the reference exactly as the file spells it: "&#x0000;" is
    // not shortened to "&#0;".
    const auto reference = [](const char* written) {
        return QStringList{u"字符引用 %1 不代表任何字符"_s.arg(QString::fromLatin1(written))};
    };
    QTest::newRow("&#0; in an attribute")
        << QByteArray("<SAMPLE>\n<CBB_MODEL items=\"a&#0;|b\"/></SAMPLE>")
        << positionParts(2, 1) + reference("&#0;");
    // For text the position is where the text starts: `<SAMPLE>` takes 8 characters, so 甲 is at
    // column 9 and the reference after it at 10.
    QTest::newRow("&#x0000; in text") << QByteArray("<SAMPLE>甲&#x0000;乙</SAMPLE>")
                                      << positionParts(1, 9) + reference("&#x0000;");
    QTest::newRow("surrogate") << QByteArray("<SAMPLE a=\"&#xD800;\"/>") << reference("&#xD800;");
    // 1114112 is 0x110000, the first number above the last Unicode code point, 0x10FFFF.
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("<SAMPLE a=\"&#1114112;\"/>") << reference("&#1114112;");
    // 0x100000000 is 2 to the power of 32. Kept in 32 bits it would become 0, so it has to be
    // refused for its full value, and the message must show it as written.
    QTest::newRow("wraps around to 0")
        << QByteArray("<SAMPLE a=\"&#x100000000;\"/>") << reference("&#x100000000;");
    // The first two are valid references, to A and 中. The others are none: XML wants a small x and
    // a closing semicolon, and in comments, CDATA sections and processing instructions nothing is
    // a reference. A search for "&#0" through the raw text would wrongly refuse this file.
    QTest::newRow("references that are text stay text")
        << QByteArray("<SAMPLE a=\"&#65;&#x4e2d;&#X0;&#0\"><!-- &#0; --><![CDATA[&#0;]]>"
                      "<?pi &#0;?></SAMPLE>")
        << QStringList();
    // The length must be given, since a QByteArray made from a C string would end at the NUL. The
    // bytes add up to 9 for the first line, 4 for `<A/>`, 1 for the NUL, 4 for `<B/>` and 9 for
    // `</SAMPLE>`: 27. The NUL follows the four characters of `<A/>`, hence column 5.
    QTest::newRow("NUL character") << QByteArray("<SAMPLE>\n<A/>\0<B/></SAMPLE>", 27)
                                   << positionParts(2, 5) + QStringList{u"空字符"_s};
}

void TestSettings::loadFaults() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expectedParts);

    QTemporaryDir dir;
    const QString path = writeFile(dir, content);
    QVERIFY(!path.isEmpty());
    if (!expectedParts.isEmpty())
        expectedParts << u"配置文件格式错误"_s << QDir::toNativeSeparators(path);
    // The common parts, the verdict and the path, were added just for rows that expect an error.
    // Adding them to an empty list would turn "must load" into "must fail".
    checkLoad(path, expectedParts);
}

void TestSettings::declaredEncodings_data() {
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("models");
    QTest::addColumn<QString>("cities");
    QTest::addColumn<QStringList>("errorParts");

    // The fixtures hold the same lists in different encodings, so most rows expect these texts; a
    // character that exists only in the larger encoding replaces 乙型 where that is the point of the
    // row.
    const QString gbModels = u"甲型|乙型"_s;
    const QString gbCities = u"石家庄市|唐山市"_s;
    QTest::newRow("GB2312") << u"gb2312.xml"_s << gbModels << gbCities << QStringList();
    // Windows editors save GBK under that name.
    QTest::newRow("GB2312 holding a GBK character")
        << u"gb2312-from-windows.xml"_s << u"甲型|喆系列"_s << gbCities << QStringList();
    QTest::newRow("GBK") << u"gbk.xml"_s << u"甲型|喆系列"_s << gbCities << QStringList();
    QTest::newRow("GB18030, four-byte character")
        << u"gb18030.xml"_s << u"甲型|𠮷系列"_s << gbCities << QStringList();
    // Big5 encodes traditional characters, so the cities here are other names and not 石家庄市 and
    // 唐山市.
    QTest::newRow("Big5") << u"big5.xml"_s << gbModels << u"臺北市|高雄市"_s << QStringList();
    QTest::newRow("UTF-16 LE with byte-order mark")
        << u"utf16le-bom.xml"_s << gbModels << gbCities << QStringList();
    // XML takes a file with neither a declaration nor a byte-order mark as UTF-8.
    QTest::newRow("UTF-8 without declaration")
        << u"utf8-undeclared.xml"_s << gbModels << gbCities << QStringList();

    // The position is that of the encoding's name: `<?xml version="1.0" encoding="` is 30
    // characters long, so the name starts at column 31.
    QTest::newRow("unknown encoding")
        << u"unknown-encoding.xml"_s << QString() << QString()
        << positionParts(1, 31) + QStringList{u"未知的编码“GB2313”"_s};
    // The comment on the first line is the first non-ASCII text.
    QTest::newRow("GB bytes without declaration")
        << u"gb-undeclared.xml"_s << QString() << QString()
        << positionParts(1, 6) + QStringList{u"按 UTF-8 编码无法读取的字节 0xD1"_s};
    QTest::newRow("truncated multi-byte sequence")
        << u"truncated.xml"_s << QString() << QString()
        << positionParts(5, 25) + QStringList{u"按 UTF-8 编码无法读取的字节 0xE5"_s};
    // The declaration could be read one byte per character, which real UTF-16 would not allow, so
    // the file contradicts itself; again the name is where the error points.
    QTest::newRow("UTF-16 declared in a file of single bytes")
        << u"utf16-declared-bytewise.xml"_s << QString() << QString()
        << positionParts(1, 31) + QStringList{u"文件内容不是声明的编码“UTF-16”"_s};
}

void TestSettings::declaredEncodings() {
    QFETCH(QString, fixtureName);
    QFETCH(QString, models);
    QFETCH(QString, cities);
    QFETCH(QStringList, errorParts);

    const QString path = fixture(u"encodings/"_s + fixtureName);
    if (!errorParts.isEmpty()) {
        // Rows that expect an error leave `models` and `cities` empty and stop here; checkLoad
        // also verifies that no half-read tree remains.
        checkLoad(path, errorParts << u"配置文件格式错误"_s << fixtureName);
        return;
    }
    SettingsDocument settings;
    settings.load(path);
    // The model list is an attribute of CBB_MODEL itself, while the cities are read from the first
    // child of CBB_REGION, one level deeper.
    const pugi::xml_node lists = requireChildElement(settings.root(), "COMBOBOXS");
    QCOMPARE(attributeText(requireChildElement(lists, "CBB_MODEL"), "items"), models);
    QCOMPARE(attributeText(requireChildElement(lists, "CBB_REGION").first_child(), "items"),
             cities);
    // The comment too: every character of the file is read in its encoding.
    const pugi::xml_node comment = settings.document().find_child(
        [](pugi::xml_node node) { return node.type() == pugi::node_comment; });
    // find_child looks at the document's direct children. If the comment were lost, the node would
    // be null, its value empty, and this check would fail.
    QVERIFY(QString::fromUtf8(comment.value()).contains(u"下拉"_s));
}

void TestSettings::loadKeepsCommentsPisAndTextButNoWhitespace() {
    SettingsDocument settings;
    settings.load(fixture(u"region-nodes.xml"_s));
    const pugi::xml_node regions =
        requireChildElement(requireChildElement(settings.root(), "COMBOBOXS"), "CBB_REGION");
    // Line breaks and indentation kept as nodes would appear here as further "text" entries. The
    // parentheses around the list keep its commas from splitting the macro's arguments.
    QCOMPARE(childKinds(regions),
             (QStringList{u"element"_s, u"comment"_s, u"pi"_s, u"text"_s, u"element"_s}));
}

void TestSettings::findsPrefixedElements() {
    SettingsDocument settings;
    settings.load(fixture(u"prefixed.xml"_s));
    // The root is found by its local name, SAMPLE, although the document writes it with a prefix;
    // name() still gives the name as written, which a save has to preserve.
    QCOMPARE(settings.root().name(), "s:SAMPLE");
    const pugi::xml_node model =
        requireChildElement(requireChildElement(settings.root(), "COMBOBOXS"), "CBB_MODEL");
    QCOMPARE(attributeText(model, "items"), u"带前缀"_s);
}

void TestSettings::lookups_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("expectedId");

    // The name LIST also occurs in a comment, as the target of a processing instruction and as
    // plain text, all before the first element, so a lookup that did not check the node type would
    // stop too early.
    const QByteArray mixed = "<root><!-- LIST --><?LIST x?>LIST<other:LIST id='prefixed'/>"
                             "<LIST id='first'/><LIST id='second'/></root>";
    QTest::newRow("prefixed comes first") << mixed << QByteArray("LIST") << u"prefixed"_s;
    // The full name with its prefix matches as well, not just the part behind the colon.
    QTest::newRow("qualified name") << mixed << QByteArray("other:LIST") << u"prefixed"_s;
    QTest::newRow("first of two") << QByteArray(
                                         "<root><LIST id='first'/><LIST id='second'/></root>")
                                  << QByteArray("LIST") << u"first"_s;
    QTest::newRow("case is exact")
        << QByteArray("<root><list id='lower'/><LIST id='upper'/></root>") << QByteArray("LIST")
        << u"upper"_s;
    // Here LIST is the prefix and x the local name, so comparing the beginning of the name would
    // be wrong.
    QTest::newRow("prefix alone is no match")
        << QByteArray("<root><LIST:x id='x'/></root>") << QByteArray("LIST") << QString();
    QTest::newRow("grandchild is no match")
        << QByteArray("<root><a><LIST id='deep'/></a></root>") << QByteArray("LIST") << QString();
    QTest::newRow("missing") << mixed << QByteArray("COMBOBOXS") << QString();
}

void TestSettings::lookups() {
    QFETCH(QByteArray, xml);
    QFETCH(QByteArray, name);
    QFETCH(QString, expectedId);

    pugi::xml_document document;
    // The flags matter: with pugixml's defaults the comment and the processing instruction would
    // be missing, and the lookup would have nothing to pass over.
    QVERIFY(document.load_string(xml.constData(), parseOptions));
    const pugi::xml_node root = document.first_child();
    const QByteArray before = rawText(document);

    const pugi::xml_node found = findChildElement(root, name.toStdString());
    QCOMPARE(bool(found), !expectedId.isEmpty());
    // For rows without a match `found` is a null node, and attributeText must give an empty text
    // for it too.
    QCOMPARE(attributeText(found, "id"), expectedId);
    // A lookup never adds anything to the document.
    QCOMPARE(rawText(document), before);
}

void TestSettings::requireChildElementNamesTheMissingElement() {
    pugi::xml_document document;
    QVERIFY(document.load_string("<SAMPLE><COMBOBOXS/></SAMPLE>"));

    // The message has to name the element that is missing, not its parent, which exists here.
    const QString missingChild =
        errorOf([&] { requireChildElement(document.first_child(), "CBB_MODEL"); });
    QVERIFY2(missingChild.contains(u"缺少元素"_s) && missingChild.contains(u"CBB_MODEL"_s),
             qPrintable(missingChild));
    // Looking below an element that is itself absent reports, never dereferences.
    const QString missingParent =
        errorOf([&] { requireChildElement(pugi::xml_node(), "COMBOBOXS"); });
    QVERIFY2(missingParent.contains(u"COMBOBOXS"_s), qPrintable(missingParent));
}

void TestSettings::attributeTextIsEmptyWithoutAttribute_data() {
    QTest::addColumn<int>("childIndex");
    QTest::addColumn<QString>("expected");

    // childIndex counts the nodes at the top of the document: 0 the declaration, 1 A, 2 B, 3 the
    // comment and 4 the processing instruction.
    QTest::newRow("declaration") << 0 << QString();
    QTest::newRow("element with it") << 1 << u"北京市"_s;
    QTest::newRow("element without it") << 2 << QString();
    QTest::newRow("comment") << 3 << QString();
    QTest::newRow("processing instruction") << 4 << QString();
    // There are five nodes, so the walk runs off the end and leaves a null node.
    QTest::newRow("null node") << 99 << QString();
}

void TestSettings::attributeTextIsEmptyWithoutAttribute() {
    QFETCH(int, childIndex);
    QFETCH(QString, expected);

    // The declaration keeps its pseudo-attributes as attributes in pugixml; they are no
    // attributes of the document.
    pugi::xml_document document;
    // Without parseOptions the declaration, comment and processing instruction would not be in the
    // tree and the indexes of the rows would shift. pugixml accepts the two elements side by side
    // at the top.
    QVERIFY(document.load_string("<?xml version='1.0' parentText='x'?>"
                                 "<A parentText='北京市'/><B/><!-- c --><?pi parentText='x'?>",
                                 parseOptions));
    pugi::xml_node node = document.first_child();
    // Stops early once there is no next sibling, which is how index 99 ends as a null node.
    for (int i = 0; i < childIndex && node; ++i)
        node = node.next_sibling();

    QCOMPARE(attributeText(node, "parentText"), expected);
}

void TestSettings::formatSendDateTime_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");

    const QDateTime morning = at(2024, 5, 6, 9, 3, 7);
    QTest::newRow("zh_CN") << QLocale(u"zh_CN"_s) << morning << u"2024/05/06 09:03:07"_s;
    QTest::newRow("en_US") << QLocale(u"en_US"_s) << morning << u"2024/05/06 09:03:07"_s;
    QTest::newRow("de_DE dots") << QLocale(u"de_DE"_s) << morning << u"2024.05.06 09:03:07"_s;
    QTest::newRow("en_GB day first") << QLocale(u"en_GB"_s) << morning << u"2024/05/06 09:03:07"_s;
    // Swedish dates are year first by themselves, so here the stored text keeps both the order and
    // the dashes of the locale.
    QTest::newRow("sv_SE dashes") << QLocale(u"sv_SE"_s) << morning << u"2024-05-06 09:03:07"_s;
    // Finnish also separates the time with dots, so the date's and the time's separators have to
    // be taken from the locale independently.
    QTest::newRow("fi_FI time dots") << QLocale(u"fi_FI"_s) << morning << u"2024.05.06 09.03.07"_s;
    QTest::newRow("hour 23") << QLocale(u"zh_CN"_s) << at(2023, 12, 31, 23, 59, 59)
                             << u"2023/12/31 23:59:59"_s;
    // Midnight is written as hour 00 of the new day, not as 24 or 12.
    QTest::newRow("midnight") << QLocale(u"zh_CN"_s) << at(2024, 1, 1, 0, 0)
                              << u"2024/01/01 00:00:00"_s;
}

void TestSettings::formatSendDateTime() {
    QFETCH(QLocale, locale);
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);

    QCOMPARE(::formatSendDateTime(time, locale), expected);
}

void TestSettings::roundTripUnderLocale_data() {
    QTest::addColumn<QLocale>("locale");

    for (const QString& name : {u"zh_CN"_s, u"de_DE"_s, u"en_GB"_s, u"en_US"_s, u"fi_FI"_s})
        QTest::newRow(qPrintable(name)) << QLocale(name);
}

void TestSettings::roundTripUnderLocale() {
    QFETCH(QLocale, locale);

    // Days and months below 13 would hide a day-month swap; the 23rd would not parse swapped.
    for (const QDateTime& time : {at(2024, 5, 23, 18, 4, 59), at(2025, 11, 2, 7, 30, 0)}) {
        const QString text = ::formatSendDateTime(time, locale);
        // The text is read back under the locale that wrote it. No fraction of a second is set in
        // the samples, because the text holds whole seconds and could not return one.
        QCOMPARE(::parseSendDateTime(text, locale), std::optional<QDateTime>(time));
    }
}

void TestSettings::parseSendDateTime_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: no date-time

    const QLocale german(u"de_DE"_s);
    const QLocale british(u"en_GB"_s);
    const QLocale chinese(u"zh_CN"_s);
    const QDateTime stored = at(2024, 5, 23, 10, 30, 15);
    const QDateTime none;

    // The separators need not be those of the current locale, so a file stays readable after the
    // user's locale has changed.
    QTest::newRow("slashes under de_DE") << german << u"2024/05/23 10:30:15"_s << stored;
    QTest::newRow("dashes under zh_CN") << chinese << u"2024-05-23 10:30:15"_s << stored;
    QTest::newRow("dots under en_GB") << british << u"2024.05.23 10.30.15"_s << stored;
    QTest::newRow("single digits") << chinese << u"2024/5/23 9:05:00"_s << at(2024, 5, 23, 9, 5);
    QTest::newRow("surrounding spaces") << german << u"  2024/05/23 10:30:15 "_s << stored;
    // A time in the future is returned unchanged; parsing does not compare it with the clock.
    QTest::newRow("future as is") << german << u"2099/12/31 23:59:59"_s
                                  << at(2099, 12, 31, 23, 59, 59);
    // The seconds missing from the short form become 0.
    QTest::newRow("de_DE short form") << german << u"23.05.24 10:30"_s << at(2024, 5, 23, 10, 30);
    QTest::newRow("en_GB short form, day first")
        << british << u"06/05/2024 10:30"_s << at(2024, 5, 6, 10, 30);
    QTest::newRow("zh_CN short form") << chinese << u"2024/5/6 10:30"_s << at(2024, 5, 6, 10, 30);

    QTest::newRow("empty") << german << QString() << none;
    QTest::newRow("words") << chinese << u"昨天下午"_s << none;
    QTest::newRow("date only") << chinese << u"2024/05/23"_s << none;
    QTest::newRow("month 13") << chinese << u"2024/13/01 10:00:00"_s << none;
    // The text has the right shape, but 2024 has 29 days in February, so the date must be checked
    // against the calendar and not rolled over to 1 March.
    QTest::newRow("February 30") << chinese << u"2024/02/30 10:00:00"_s << none;
    QTest::newRow("hour 24") << chinese << u"2024/05/23 24:00:00"_s << none;
    // One date must use one separator throughout; a slash followed by a dash is refused.
    QTest::newRow("mixed separators") << chinese << u"2024/05-23 10:30:15"_s << none;
    QTest::newRow("trailing text") << german << u"2024/05/23 10:30:15 Uhr"_s << none;
    QTest::newRow("day first with seconds, zh_CN") << chinese << u"23/05/2024 10:30:15"_s << none;
}

void TestSettings::parseSendDateTime() {
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);

    const std::optional<QDateTime> parsed = ::parseSendDateTime(text, locale);
    // Agreement on whether there is a value comes first, so a refused text where a date-time was
    // expected is reported as such.
    QCOMPARE(parsed.has_value(), expected.isValid());
    if (parsed)
        QCOMPARE(*parsed, expected);
}

void TestSettings::dateTimeValue_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<double>("value");

    QTest::newRow("epoch") << at(1899, 12, 30, 0, 0) << 0.0;
    // The whole part counts the days from 1899-12-30 to 2024-05-06, 45418, and the fraction is the
    // part of the day gone by: noon is 12 / 24 = 0.5.
    QTest::newRow("noon") << at(2024, 5, 6, 12, 0) << 45418.5;
    QTest::newRow("six in the evening") << at(2000, 1, 1, 18, 0) << 36526.75;
    // 86399 of the day's 86400 seconds have passed; the fraction has no exact binary form, so
    // reading it back depends on rounding to the nearest second or finer.
    QTest::newRow("last second") << at(2024, 5, 6, 23, 59, 59) << 45418.0 + 86399.0 / 86400.0;
}

void TestSettings::dateTimeValue() {
    QFETCH(QDateTime, time);
    QFETCH(double, value);

    // QCOMPARE compares doubles with a relative tolerance of about 1e-12, which near 45418 is some
    // 4 milliseconds. The way back is compared as a QDateTime, exactly.
    QCOMPARE(toDateTimeValue(time), value);
    QCOMPARE(fromDateTimeValue(value), time);
}

void TestSettings::dateTimeValueMinutes() {
    // Five minutes later it is 00:03:30 of the next day, so the whole part grows by one while the
    // fraction drops; the difference must still come to 5 minutes.
    const QDateTime sent = at(2024, 5, 6, 23, 58, 30);
    const double minutes = (toDateTimeValue(sent.addSecs(5 * 60)) - toDateTimeValue(sent)) * 1440.0;
    // Neighbouring doubles near 45418 lie about 7e-12 of a day apart, roughly 1e-8 minutes, so the
    // tolerance leaves ample room for rounding.
    QVERIFY(qAbs(minutes - 5.0) < 1e-6);
    // A value a hair below midnight rounds to the next day, not to an invalid time of day.
    QCOMPARE(fromDateTimeValue(45418.0 - 1e-12), at(2024, 5, 6, 0, 0));
    // Near 45418 a double cannot represent a step of 1e-12, so the value above is midnight itself.
    // 1e-10 of a day, about 9 microseconds, does lie below it and puts the rounding to the test.
    QCOMPARE(fromDateTimeValue(45418.0 - 1e-10), at(2024, 5, 6, 0, 0));
}

void TestSettings::dateTimeValueKeepsWallClockOnDstDay() {
    // The test runs with TZ=Europe/Berlin, where clocks went forward on 2024-03-31.
    const QDateTime noon = at(2024, 3, 31, 12, 0);
    // The same offset in January and on this day means that the zone has no summer time then, and
    // the test would prove nothing.
    if (noon.offsetFromUtc() == at(2024, 1, 15, 12, 0).offsetFromUtc())
        QSKIP("the local time zone has no daylight saving time");
    // Only 11 hours have passed since midnight on this day. Counting elapsed time would give 11 /
    // 24, about 0.458, but the value follows the clock on the wall and must be 0.5.
    QCOMPARE(toDateTimeValue(noon), 45382.5);
    QCOMPARE(fromDateTimeValue(45382.5), noon);
}

void TestSettings::recordSendKeepsEverything_data() {
    QTest::addColumn<QString>("fixtureName");

    QTest::newRow("attribute replaced") << u"good.xml"_s;
    QTest::newRow("attribute created") << u"region-nodes.xml"_s;
    QTest::newRow("document type kept") << u"doctype.xml"_s;
}

void TestSettings::recordSendKeepsEverything() {
    QFETCH(QString, fixtureName);

    QTemporaryDir dir;
    const QString path = copyOf(dir, fixtureName);
    QVERIFY(!path.isEmpty());
    const QDateTime now = at(2025, 1, 2, 3, 4, 5);
    const QLocale locale(u"de_DE"_s);

    SettingsDocument settings;
    settings.load(path);
    settings.recordSend(now, locale);

    // What the file must hold: the original tree with only sendDateTime set.
    pugi::xml_document expected;
    // Read from the untouched fixture, because the copy has been overwritten by now.
    QVERIFY(expected.load_file(fixture(fixtureName).toLocal8Bit().constData(), parseOptions));
    pugi::xml_node sample = expected.child("SAMPLE");
    // A new attribute goes behind the existing ones and an existing one keeps its place. rawText
    // shows the order of attributes, so recordSend has to do the same.
    if (!sample.attribute("sendDateTime"))
        sample.append_attribute("sendDateTime");
    // Written out by hand instead of with formatSendDateTime, so that the expectation does not
    // depend on the code under test.
    sample.attribute("sendDateTime").set_value("2025.01.02 03:04:05");

    pugi::xml_document saved;
    QVERIFY(saved.load_file(path.toLocal8Bit().constData(), parseOptions));
    QCOMPARE(rawText(saved), rawText(expected));

    const QByteArray bytes = fileBytes(path);
    // A declaration where the maker's file had one, none where it had none.
    QCOMPARE(bytes.startsWith("<?xml version=\"1.0\""),
             fileBytes(fixture(fixtureName)).startsWith("<?xml version=\"1.0\""));
    // The comparison of the trees ignores layout, so the bytes must show that children still stand
    // on their own lines, indented with a tab.
    QVERIFY(bytes.contains("\n\t<COMBOBOXS"));
    // A save must not leave a temporary file or a backup beside the settings.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"config.xml"_s});
    // The document in memory must hold the new time as well, not just the file.
    QCOMPARE(::parseSendDateTime(attributeText(settings.root(), "sendDateTime"), locale),
             std::optional<QDateTime>(now));
}

void TestSettings::recordSendKeepsEncoding_data() {
    QTest::addColumn<QString>("fixtureName");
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
    // The byte-order mark has its own column because it is no part of the encoded text: the test
    // cuts it off before decoding and puts it back before comparing.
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

void TestSettings::recordSendKeepsEncoding() {
    QFETCH(QString, fixtureName);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, byteOrderMark);

    QTemporaryDir dir;
    const QString path = copyOf(dir, fixtureName);
    QVERIFY(!path.isEmpty());
    // Read before recordSend overwrites the copy.
    const QByteArray original = fileBytes(path);
    const QDateTime now = at(2025, 1, 2, 3, 4, 5);

    SettingsDocument settings;
    settings.load(path);
    settings.recordSend(now, QLocale(u"zh_CN"_s));
    const QByteArray saved = fileBytes(path);

    // Byte for byte the maker's file, in its encoding, with the one attribute added.
    QVERIFY(original.startsWith(byteOrderMark));
    const std::optional<QString> text =
        charset::decode(QByteArrayView(original).sliced(byteOrderMark.size()), encoding);
    QVERIFY(text);
    // Works for fixtures whose root is written exactly `<SAMPLE>`: a tag with attributes would not
    // be found, the expected text would lack the send time, and the comparison would fail.
    // QString(*text) makes a copy, since replace changes the string it is called on.
    const std::optional<QByteArray> expected = charset::encode(
        QString(*text).replace(u"<SAMPLE>"_s, u"<SAMPLE sendDateTime=\"2025/01/02 03:04:05\">"_s),
        encoding);
    QVERIFY(expected);
    QCOMPARE(saved, byteOrderMark + *expected);

    // Read back, the same tree; saved again, the same bytes.
    SettingsDocument reloaded;
    reloaded.load(path);
    QCOMPARE(rawText(reloaded.document()), rawText(settings.document()));
    // The same `now` is recorded again, so the existing attribute gets the value it already has
    // and the file must not change by a byte. A second declaration, mark or conversion would show
    // here.
    reloaded.recordSend(now, QLocale(u"zh_CN"_s));
    QCOMPARE(fileBytes(path), saved);
}

void TestSettings::recordSendWritesUtf8WhatTheEncodingLacks() {
    QTemporaryDir dir;
    const QString path = copyOf(dir, u"encodings/gb2312.xml"_s);
    QVERIFY(!path.isEmpty());

    SettingsDocument settings;
    settings.load(path);
    // Puts 𠮷, which GBK cannot encode, into the tree of a file read as GB2312. Saving in the old
    // encoding would lose the character.
    requireChildElement(requireChildElement(settings.root(), "COMBOBOXS"), "CBB_DUTY")
        .attribute("items")
        .set_value(u"工程师|𠮷"_s.toUtf8().constData());
    settings.recordSend(at(2025, 1, 2, 3, 4, 5), QLocale(u"zh_CN"_s));

    // The declaration must change along with the bytes, or the next load would decode UTF-8 as
    // GB2312.
    QVERIFY(fileBytes(path).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    SettingsDocument reloaded;
    reloaded.load(path);
    QCOMPARE(rawText(reloaded.document()), rawText(settings.document()));
}

void TestSettings::recordSendWithoutSampleRaises() {
    QTemporaryDir dir;
    const QString path = copyOf(dir, u"no-sample.xml"_s);
    QVERIFY(!path.isEmpty());
    const QByteArray before = fileBytes(path);

    SettingsDocument settings;
    settings.load(path);
    // The file is well-formed, so loading raises nothing; the missing root is noticed when
    // something has to be written to it.
    QVERIFY(!settings.root());
    const QString error =
        errorOf([&] { settings.recordSend(at(2025, 1, 2, 3, 4, 5), QLocale(u"zh_CN"_s)); });
    QVERIFY2(error.contains(u"SAMPLE"_s), qPrintable(error));
    QCOMPARE(fileBytes(path), before);
}

void TestSettings::recordSendAfterFailedLoadSaysSo_data() {
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("whereItFailed");

    QTest::newRow("malformed") << u"malformed.xml"_s << u"第 4 行"_s;
    // Looks just for the beginning of a position, so this row accepts whatever line number the
    // message gives.
    QTest::newRow("bytes not in the declared encoding") << u"encodings/truncated.xml"_s << u"第 "_s;
}

void TestSettings::recordSendAfterFailedLoadSaysSo() {
    QFETCH(QString, fixtureName);
    QFETCH(QString, whereItFailed);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.xml"_s);
    QVERIFY(QFile::copy(fixture(fixtureName), path));
    const QByteArray before = fileBytes(path);

    SettingsDocument settings;
    const QString loadError = errorOf([&] { settings.load(path); });
    QVERIFY(!loadError.isEmpty());
    const QString error =
        errorOf([&] { settings.recordSend(at(2025, 1, 2, 3, 4, 5), QLocale(u"zh_CN"_s)); });
    // After a failed load the document is empty, so a plain look for SAMPLE would complain of a
    // missing element and hide the real cause. The new error must therefore carry the whole text
    // of the first one.
    QVERIFY2(error.contains(u"无法读取"_s) && error.contains(loadError), qPrintable(error));
    QVERIFY2(error.contains(whereItFailed), qPrintable(error));
    QVERIFY2(!error.contains(u"缺少元素"_s), qPrintable(error));
    // Saving the empty document would have destroyed a file that the user may still be able to
    // repair.
    QCOMPARE(fileBytes(path), before);
}

void TestSettings::failedSaveLeavesOldFile() {
    QTemporaryDir dir;
    const QString path = copyOf(dir, u"good.xml"_s);
    QVERIFY(!path.isEmpty());
    const QByteArray before = fileBytes(path);
    SettingsDocument settings;
    settings.load(path);

    // Comes after the copy and the load, since the copy could not be created in a folder that
    // refuses writes. Declared after `dir`, it is destroyed before the folder is removed.
    const ReadOnlyFolder readOnly(dir.path());
    // Where the folder still accepts writes the save would succeed, and the checks below would
    // fail for no reason of the code.
    if (!readOnly.refusesWrites())
        QSKIP("cannot make a folder refuse writes here");

    const QString error =
        errorOf([&] { settings.recordSend(at(2025, 1, 2, 3, 4, 5), QLocale(u"zh_CN"_s)); });
    QVERIFY2(error.contains(u"无法保存配置文件"_s), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QCOMPARE(fileBytes(path), before);
    // No half-written temporary file may remain either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"config.xml"_s});
}

void TestSettings::fullDiskLeavesOldFile_data() {
    QTest::addColumn<bool>("onTmpfs");

    // Every write past 64 bytes fails, as on a full disk: works everywhere without privileges.
    QTest::newRow("file size limit") << false;
    // A real full disk, where the test may mount one.
    QTest::newRow("full tmpfs") << true;
}

void TestSettings::fullDiskLeavesOldFile() {
    QFETCH(bool, onTmpfs);

    QTemporaryDir dir;
    // Optional, so that the other row mounts nothing. Declared after `dir`, it is destroyed first,
    // and the folder is unmounted before QTemporaryDir deletes it.
    std::optional<SmallTmpfs> tmpfs;
    if (onTmpfs) {
        // Mounting has to precede the copy: files already in the folder would be hidden beneath
        // the mount.
        tmpfs.emplace(dir.path());
        if (!tmpfs->mounted())
            QSKIP("cannot mount a tmpfs here");
    }
    // Smaller than Qt's write buffer: the lost write is the one that empties the buffer.
    const QString path = copyOf(dir.path(), u"good.xml"_s);
    QVERIFY(!path.isEmpty());
    const QByteArray before = fileBytes(path);
    // Taken before the disk is filled, so `filler` has to be added to the expectation at the end.
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

    SettingsDocument settings;
    settings.load(path);
    const auto recordSend = [&] {
        return errorOf([&] { settings.recordSend(at(2025, 1, 2, 3, 4, 5), QLocale(u"zh_CN"_s)); });
    };
    QString error;
    if (onTmpfs) {
        // The space is used up only now, because the copy above needed some of it.
        tmpfs->fill();
        error = recordSend();
    } else {
#ifdef Q_OS_UNIX
        // The limit's object lives in this block alone, around the one save that has to fail;
        // copying and loading happen before it.
        const FileSizeLimit limit(64);
        QVERIFY(limit.active());
        error = recordSend();
#else
        QSKIP("no file size limit here");
#endif
    }

    QVERIFY2(error.contains(u"无法保存配置文件"_s), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QCOMPARE(fileBytes(path), before);
    // Listings are sorted by name, and "config.xml" comes before "filler", so appending the name
    // gives the expected order.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             filesBefore + (onTmpfs ? QStringList{u"filler"_s} : QStringList()));
}

void TestSettings::shippedConfigIsComplete() {
    QElapsedTimer timer;
    timer.start();
    SettingsDocument settings;
    settings.load(QStringLiteral(TEST_SOURCE_DIR "/../resources/config.xml"));
    // Measured around the load alone; the limit is one second.
    QVERIFY2(timer.elapsed() < 1000, "loading the shipped file must not slow the start");

    QVERIFY(settings.root());
    // The file as shipped must not carry a send time, or a new user would appear to have sent
    // something already.
    QVERIFY(!settings.root().attribute("sendDateTime"));
    const pugi::xml_node lists = requireChildElement(settings.root(), "COMBOBOXS");
    for (const char* name : {"CBB_MODEL", "CBB_PERSON", "CBB_PURPOSE", "CBB_DUTY", "CBB_REGION"}) {
        const QStringList entries =
            attributeText(requireChildElement(lists, name), "items").split(u'|');
        // "a||b" splits into three entries, the middle one empty, so a doubled or trailing bar is
        // caught. A missing attribute gives a single empty entry and fails as well.
        QVERIFY2(entries.size() >= 3 && !entries.contains(QString()), name);
    }

    const pugi::xml_node regions = requireChildElement(lists, "CBB_REGION");
    const QStringList provinces = attributeText(regions, "items").split(u'|');
    QCOMPARE(provinces.size(), 34);
    qsizetype cities = 0;
    for (const QString& province : provinces) {
        // Kept in a variable because constData points into it; pugixml compares names and values
        // as UTF-8.
        const QByteArray wanted = province.toUtf8();
        const pugi::xml_node child =
            regions.find_child_by_attribute("parentText", wanted.constData());
        // The text of a province in the list and the parentText of its node must agree exactly,
        // since that text is the only link between the two.
        QVERIFY2(child, qPrintable(province));
        const QStringList names = attributeText(child, "items").split(u'|');
        // A node without cities also fails here, since splitting an empty text gives one empty
        // entry.
        QVERIFY2(!names.contains(QString()) && !names.contains(u"市辖区"_s), qPrintable(province));
        cities += names.size();
    }
    // Each list could be filled in and still be far too short; the total catches that.
    QVERIFY2(cities > 300, qPrintable(QString::number(cities)));
}

// None of these tests needs a window, so they run under a QCoreApplication, on machines without a
// display too.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
