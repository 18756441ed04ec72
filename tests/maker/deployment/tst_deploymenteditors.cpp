// The deployment's editors without a window: mail.ini and config.xml written as the maker edits
// them, and read back by the program's own readers.

#include "charset/Charset.h"
#include "mail/MailSettingsFile.h"
#include "mail/UnEncryptString.h"
#include "maker/check/AccountFieldNames.h"
#include "maker/check/DeploymentCheck.h"
#include "maker/deployment/DeploymentEditor.h"
#include "maker/deployment/DeploymentFolder.h"
#include "maker/deployment/MailIniText.h"
#include "maker/deployment/PickListModel.h"
#include "settings/PickLists.h"
#include "settings/SettingsDocument.h"
#include "settings/XmlText.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The leading colon makes this a path into the Qt resources built into the test program, not a
// folder on disk.
QString examplesDir() {
    return u":/examples"_s;
}

// Paths are taken from the folder above TEST_SOURCE_DIR, a macro that has to be a string literal
// because it is joined to "/../" at compile time.
QString sourceFile(const QString& relative) {
    return QStringLiteral(TEST_SOURCE_DIR "/../") + relative;
}

// A folder holding the given config.xml fixture and the example mail.ini.
bool makeDeployment(const QString& folder, const QString& configFixture) {
    // The steps run in order and stop at the first failure. QFile::copy does not overwrite, so the
    // folder may exist already but must not hold either file yet.
    return QDir().mkpath(folder) &&
           QFile::copy(QStringLiteral(TEST_FIXTURES_DIR "/") + configFixture,
                       folder + u"/config.xml"_s) &&
           QFile::copy(sourceFile(u"packaging/mail.ini"_s), folder + u"/mail.ini"_s);
}

// An account with nothing wrong in it: the "complete" row of accountProblems expects no problem
// after setting the same host again. It names no certificate file, so tests that need one set
// `caFile` themselves.
MailAccount someAccount() {
    MailAccount account;
    account.host = u"smtp.example.net"_s;
    account.port = 465;
    account.tls = MailSettings::Tls::Implicit;
    account.userName = u"maker@example.net"_s;
    // Every character the INI reader would take for something else.
    account.password = u" p@ss;w\"o,rd\\ "_s;
    account.senderAddress = u"requests@example.net"_s;
    account.recipientAddress = u"samples@example.net"_s;
    account.timeoutSeconds = 45;
    return account;
}

QStringList commentLines(const QByteArray& ini) {
    QStringList comments;
    // Takes whole-line comments, not those that follow a value. Splitting at LF leaves the CR of a
    // CR LF file at the end of each line, which matters when lines are compared with text written
    // in the test.
    for (const QByteArray& line : ini.split('\n')) {
        if (line.trimmed().startsWith(';'))
            comments << QString::fromUtf8(line);
    }
    return comments;
}

// The value of a plain `name=value` line, as the desk writes enciphered values and keys.
QString iniValue(const QByteArray& ini, const QByteArray& name) {
    // The first matching line wins, in whichever section it stands, and there may be no space
    // before the equals sign. trimmed() also removes the CR of a CR LF file; a missing name gives
    // an empty string.
    for (const QByteArray& line : ini.split('\n')) {
        if (line.startsWith(name + '='))
            return QString::fromUtf8(line.mid(name.size() + 1).trimmed());
    }
    return {};
}

PickListContent readBack(const QString& path) {
    // Loads the file afresh on each call, so the result shows what is on disk and not what an
    // editor still holds in memory.
    SettingsDocument document;
    document.load(path);
    return readPickListContent(document.document());
}

// Another program saves config.xml as `change` makes its lists, keeping the rest.
void changeOnDisk(const QString& path, const std::function<void(PickListContent&)>& change) {
    SettingsDocument document;
    document.load(path);
    // Both states go to writePickListContent, the lists as loaded and the lists as changed, so
    // `before` has to be read before `change` runs.
    const PickListContent before = readPickListContent(document.document());
    PickListContent after = before;
    change(after);
    writePickListContent(document.document(), before, after);
    document.save();
}

ProvinceCities& province(PickListContent& lists, const QString& name) {
    // The result of the search is dereferenced unchecked: the province must be in the list. The
    // reference points into `lists`, so it should not be kept across adding or removing provinces.
    return *std::ranges::find(lists.provinces, name, &ProvinceCities::province);
}

// The edits of both sides for each kind of list changed on both: `mine` says whose.
void editBoth(PickListContent& lists, const QString& kind, bool mine) {
    // In the fixture 河北省 is the last province, so removeLast() on the maker's side removes the
    // very one to which the other side adds a city. Another province at the end would turn the
    // "removed" case into two unrelated changes.
    if (kind == u"list")
        lists.lists[0] << (mine ? u"我的型号"_s : u"别人的型号"_s);
    else if (kind == u"cities")
        province(lists, u"河北省"_s).cities << (mine ? u"保定市"_s : u"邯郸市"_s);
    else if (mine) // kind "removed": one removes the province whose cities the other changes
        lists.provinces.removeLast();
    else
        province(lists, u"河北省"_s).cities << u"邯郸市"_s;
}

// What of `theirs` stays when the file's side of the list both changed is kept.
void keepTheirs(PickListContent& lists, const PickListContent& theirs, const QString& kind) {
    // For the kinds that touch provinces the whole province list is taken over. That is exact here
    // because editBoth changes nothing else among the maker's provinces.
    if (kind == u"list")
        lists.lists[0] = theirs.lists[0];
    else
        lists.provinces = theirs.provinces;
}

} // namespace

// Tests the editing of a deployment folder from the text level up: single values in mail.ini, the
// whole account, the pick lists in config.xml, the list model behind the window, and the check of
// a finished folder. Tests that need files build a temporary folder of their own and share no
// state, so they can run in any order. The usual path is to open or save through the editing code
// and then read the bytes or lists back from disk, since the editor's own copy would not show what
// was really written.
class TestDeploymentEditors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mailIniValues_data();
    void mailIniValues();
    void accountSavedReadsBackThroughTheProgramsReader();
    void exampleNoteGoesWithItsAccount();
    void accountProblems_data();
    void accountProblems();
    void listsEditedAreWrittenInTheFilesEncoding();
    void listsWithCharactersTheEncodingLacksAreWrittenInUtf8();
    void listsAreCleanedOnReading();
    void failedSaveLeavesNothingBehindForTheNext();
    void editsGoOntoWhatAnotherProgramSaved();
    void listsChangedOnBothSides_data();
    void listsChangedOnBothSides();
    void entryRules_data();
    void entryRules();
    void listProblems_data();
    void listProblems();
    void paste_data();
    void paste();
    void pasteOfSeveralColumns_data();
    void pasteOfSeveralColumns();
    void checkLinesInTheDesksWords_data();
    void checkLinesInTheDesksWords();
    void modelEditing();
    void folderFromTheExamples();
};

void TestDeploymentEditors::mailIniValues_data() {
    // Each row gives the file before and the exact bytes expected after, so anything changed
    // beyond the two values fails it.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("expected");

    // host=new.example and tls=none set in every row.
    QTest::newRow("comments, spacing, unknown keys and other sections kept")
        << QByteArray("; the account\n[MailSettings]\nhost = old.example   ; the server\n"
                      "extra=1\ntls=starttls\n\n[Other]\nhost=elsewhere\n")
        << QByteArray("; the account\n[MailSettings]\nhost = new.example   ; the server\n"
                      "extra=1\ntls=none\n\n[Other]\nhost=elsewhere\n");
    // The blanks after the equals sign end up between the new value and the comment, so the
    // comment is not joined to the value.
    QTest::newRow("empty value before a comment")
        << QByteArray("[MailSettings]\nhost=   ; fill in\ntls=\n")
        << QByteArray("[MailSettings]\nhost=new.example   ; fill in\ntls=none\n");
    // The missing tls goes directly below host, ahead of the comment and the blank line that close
    // the section, and takes the file's own CR LF.
    QTest::newRow("CRLF and byte-order mark kept, missing key after the section's last key")
        << QByteArray("\xEF\xBB\xBF[MailSettings]\r\nhost=old\r\n; end of account\r\n\r\n[B]\r\n")
        << QByteArray("\xEF\xBB\xBF[MailSettings]\r\nhost=new.example\r\ntls=none\r\n"
                      "; end of account\r\n\r\n[B]\r\n");
    // The first host line gets the new value and the second is dropped, so no stale value is left
    // for a reader that takes the last one.
    QTest::newRow("a key written twice keeps its first line")
        << QByteArray("[MailSettings]\nhost=a\ntls=auto\nhost=b\n")
        << QByteArray("[MailSettings]\nhost=new.example\ntls=none\n");
    // The text has no line end of its own: one is added, then an empty line, then the section. The
    // empty file in the next row gets no blank line in front.
    QTest::newRow("no section: one at the end") << QByteArray("; nothing yet")
                                                << QByteArray("; nothing yet\n\n[MailSettings]\n"
                                                              "host=new.example\ntls=none\n");
    QTest::newRow("empty file") << QByteArray()
                                << QByteArray("[MailSettings]\nhost=new.example\ntls=none\n");
    // The comment begins at the semicolon outside the quotes. Cutting at the first one would leave
    // `b" ; note` behind the new value.
    QTest::newRow("a semicolon inside quotes is no comment")
        << QByteArray("[MailSettings]\nhost=\"a;b\" ; note\ntls=none\n")
        << QByteArray("[MailSettings]\nhost=new.example ; note\ntls=none\n");
}

void TestDeploymentEditors::mailIniValues() {
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, expected);
    QCOMPARE(withMailIniValues(ini, {{"host", u"new.example"_s}, {"tls", u"none"_s}}), expected);
}

void TestDeploymentEditors::accountSavedReadsBackThroughTheProgramsReader() {
    QTemporaryDir dir;
    const QString folder = dir.path();
    QVERIFY(QFile::copy(sourceFile(u"packaging/mail.ini"_s), folder + u"/mail.ini"_s));
    QVERIFY(QDir(folder).mkpath(u"certs"_s));
    // The certificate file has to exist because a missing one counts as a problem, and an account
    // with a problem is not saved. Its content plays no part.
    QVERIFY(writeBytes(folder + u"/certs/ca.pem"_s, "not checked here"));
    const QByteArray original = fileBytes(folder + u"/mail.ini"_s);

    MailAccount account = someAccount();
    // Shown in the system's own form, as the desk reads it back.
    account.caFile = QDir::toNativeSeparators(u"certs/ca.pem"_s);
    saveMailAccount(folder, account, {});
    const QByteArray first = fileBytes(folder + u"/mail.ini"_s);

    const MailSettingsLoad load = loadMailSettings(folder);
    QCOMPARE(load.problem, QString());
    const MailSettings& s = load.settings;
    // User name, password and sender address are enciphered in the file and come back only with
    // the key stored beside them. Host, port and recipient below are compared as plain values.
    QCOMPARE(UnEncryptString(s.userName, s.key), account.userName);
    QCOMPARE(UnEncryptString(s.password, s.key), account.password);
    QCOMPARE(UnEncryptString(s.senderAddress, s.key), account.senderAddress);
    QCOMPARE(s.host, account.host);
    QCOMPARE(s.port, account.port);
    QCOMPARE(s.tls, account.tls);
    QCOMPARE(s.recipientAddress, account.recipientAddress);
    // The file holds a path relative to the deployment folder, and the reader resolves it against
    // that folder.
    QCOMPARE(s.caFile, QDir(folder).filePath(u"certs/ca.pem"_s));
    QCOMPARE(s.timeoutSeconds, account.timeoutSeconds);
    // The key of the example file must not survive the save: a fresh one is drawn for the maker's
    // account.
    QVERIFY(!first.contains("ExampleKey"));
    // The example's note naming its own account gives way (exampleNoteGoesWithItsAccount); the
    // other comments stay.
    QCOMPARE(commentLines(first).mid(3), commentLines(original).mid(3));

    // The desk reads back what it wrote; a second save draws another key. (Read from the bytes:
    // the INI reader keeps a file it read in this process while its size and time stamp stay.)
    QCOMPARE(readMailAccount(folder).account, account);
    QCOMPARE(readMailAccount(folder).problem, QString());
    saveMailAccount(folder, account, {});
    const QByteArray second = fileBytes(folder + u"/mail.ini"_s);
    const QString key = iniValue(second, "key");
    // A different key gives different enciphered text for the same password, and the password
    // still comes back when deciphered with the key written in that same save.
    QVERIFY(key != s.key);
    QVERIFY(iniValue(second, "password") != s.password);
    QCOMPARE(UnEncryptString(iniValue(second, "password"), key), account.password);

    // Without a mail.ini, the template's comments come along.
    QVERIFY(QFile::remove(folder + u"/mail.ini"_s));
    // With mail.ini gone, the third argument serves as the text to start from. The earlier saves
    // passed it empty because the file was there.
    saveMailAccount(folder, account, original);
    QCOMPARE(commentLines(fileBytes(folder + u"/mail.ini"_s)).mid(3),
             commentLines(original).mid(3));
    QCOMPARE(readMailAccount(folder).account, account);
}

// The example's note spells out its example account, which the maker's replaces: the note
// would be wrong, and a note naming a real password would show it in the clear.
void TestDeploymentEditors::exampleNoteGoesWithItsAccount() {
    // The comment lines, without the CR of the file's CR LF.
    const auto comments = [](const QByteArray& ini) {
        QStringList lines = commentLines(ini);
        for (QString& line : lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
        }
        return lines;
    };
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"mail.ini"_s);
    QByteArray example = fileBytes(sourceFile(u"packaging/mail.ini"_s));
    // The line break is taken from the file itself, so the test holds whether the sources were
    // checked out with LF or CR LF.
    const QByteArray newLine = example.contains("\r\n") ? "\r\n" : "\n";
    // Two notes are added: a harmless one that has to stay, and one that spells out the example
    // password and has to go.
    example += newLine + "; the port is the provider's" + newLine + newLine +
               "; written down: example-password" + newLine;
    QVERIFY(writeBytes(ini, example));

    MailAccount account = someAccount();
    saveMailAccount(dir.path(), account, {});
    const QByteArray saved = fileBytes(ini);
    // The loop's own `example` hides the outer one, whose full text is needed again further down.
    for (const QByteArray example :
         {"user@example.com", "example-password", "requests@example.com", "An example"})
        QVERIFY2(!saved.contains(example), saved.constData());
    QVERIFY(saved.startsWith("; Where requests go." + newLine));
    // In a CR LF file the two counts agree only if no line was written with a bare LF.
    QCOMPARE(saved.count(newLine), saved.count('\n'));
    // The example's three lines make way for the desk's three; the last note goes; the rest stay.
    QStringList expected = comments(example);
    // Removes the note naming the password, which was added last, and then the three lines at the
    // top, leaving the comments that must come through unchanged and in order.
    expected.removeLast();
    expected.remove(0, 3);
    QCOMPARE(comments(saved).mid(3), expected);
    QCOMPARE(readMailAccount(dir.path()).account, account);

    // A note naming none of the values replaced stays, the maker's own as the desk's.
    account.password = u"another-code"_s;
    QVERIFY(writeBytes(ini, saved + "; kept for maker@example.net" + newLine));
    saveMailAccount(dir.path(), account, {});
    QCOMPARE(comments(fileBytes(ini)), comments(saved) << u"; kept for maker@example.net"_s);
}

void TestDeploymentEditors::accountProblems_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem"); // part of the one problem found; empty for none

    QTest::newRow("complete") << u"host"_s << u"smtp.example.net"_s << QString();
    // Two spaces count as nothing entered.
    QTest::newRow("no host") << u"host"_s << u"  "_s << u"请填写服务器地址"_s;
    QTest::newRow("space in host") << u"host"_s << u"smtp example"_s << u"空格"_s;
    QTest::newRow("no password") << u"password"_s << QString() << u"请填写授权码"_s;
    // The message gives the place of the first character that cannot be enciphered, counted from
    // 1, without showing the password itself.
    QTest::newRow("Chinese password")
        << u"password"_s << u"授权码"_s << u"授权码的第 1 个字符无法加密"_s;
    QTest::newRow("sender not an address")
        << u"senderAddress"_s << u"requests"_s << u"不是一个邮件地址"_s;
    QTest::newRow("no recipient") << u"recipientAddress"_s << QString() << u"请填写收件地址"_s;
    QTest::newRow("two recipients")
        << u"recipientAddress"_s << u"a@example.net, b@example.net"_s << u"收件地址"_s;
    QTest::newRow("missing certificate file")
        << u"caFile"_s << u"missing.pem"_s << u"证书文件 missing.pem 不存在"_s;
}

void TestDeploymentEditors::accountProblems() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, problem);

    MailAccount account = someAccount();
    // Runs parallel to `names` below: the place of a name there picks the member here, so the two
    // must keep the same order. A data row naming a field absent from both would index with -1.
    QString MailAccount::*const fields[] = {&MailAccount::host, &MailAccount::password,
                                            &MailAccount::senderAddress,
                                            &MailAccount::recipientAddress, &MailAccount::caFile};
    const QStringList names{u"host"_s, u"password"_s, u"senderAddress"_s, u"recipientAddress"_s,
                            u"caFile"_s};
    account.*fields[names.indexOf(field)] = value;

    QTemporaryDir dir;
    // The folder is empty, which is what makes missing.pem missing.
    const QStringList problems = mailAccountProblems(account, dir.path());
    if (problem.isEmpty()) {
        QCOMPARE(problems, QStringList());
        return;
    }
    // One wrong field must give one message, not a further one from a later check of the same
    // value.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(problem), qPrintable(problems.first()));

    // Nothing is written with a problem left.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, saveMailAccount(dir.path(), account, "x"));
    QVERIFY(!QFile::exists(dir.filePath(u"mail.ini"_s)));
}

void TestDeploymentEditors::listsEditedAreWrittenInTheFilesEncoding() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"deployment"_s);
    QVERIFY(makeDeployment(folder, u"settings/encodings/gb2312.xml"_s));
    const QString path = folder + u"/config.xml"_s;
    const QString before = decodeXml(fileBytes(path)).text;
    const QByteArray iniBefore = fileBytes(folder + u"/mail.ini"_s);

    DeploymentEditor editor;
    editor.open(folder);
    QVERIFY(editor.hasLists());
    QVERIFY(!editor.listsNeedCleaning());
    PickListContent lists = editor.lists();
    QCOMPARE(lists.lists[0], (QStringList{u"甲型"_s, u"乙型"_s}));
    QCOMPARE(lists.provinceNames(), (QStringList{u"北京市"_s, u"河北省"_s}));

    // List 0 holds the models and list 3 the duties; the checks against pickList::model and
    // pickList::duty further down show the same.
    lists.lists[0] << u"丙型 新品"_s;
    lists.lists[3].removeOne(u"经理"_s);
    lists.provinces[0].cities = {u"东城区"_s, u"西城区"_s}; // had no child
    lists.provinces[1].province = u"河北"_s;                // renamed, cities kept
    lists.provinces.prepend({u"天津市"_s, {u"和平区"_s}});
    lists.provinces.append({u"山西省"_s, {}}); // no cities: no child
    QVERIFY(editor.isModified(editor.account(), lists));
    QCOMPARE(editor.save(editor.account(), lists, {}), QStringList());
    // A save makes the written state the editor's new starting point, so the same lists no longer
    // count as modified.
    QVERIFY(!editor.isModified(editor.account(), lists));

    // In GB2312 still, exactly: the declaration as it was, and every byte a GB2312 character.
    const QByteArray bytes = fileBytes(path);
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    const QString text = decodeXml(bytes).text;
    QCOMPARE(charset::encodeGb2312(text), std::optional<QByteArray>(bytes));
    // The comment and the untouched lists as they were; the new children named as the file's.
    QVERIFY(text.contains(u"<!-- 样品申请的下拉列表 -->"_s));
    // Each element is first looked for in the text from before the save. Otherwise a changed
    // fixture could make the second check fail for a reason that has nothing to do with saving.
    for (const QString& unchanged : {u"<CBB_PERSON items=\"国有企业|民营企业\" />"_s,
                                     u"<CBB_PURPOSE items=\"研发|量产\" />"_s}) {
        QVERIFY(before.contains(unchanged));
        QVERIFY2(text.contains(unchanged), qPrintable(text));
    }
    QVERIFY2(text.contains(u"<CITY parentText=\"天津市\" items=\"和平区\" />"_s), qPrintable(text));
    // The old name must be gone from both places that held it: the list of provinces and the
    // parentText of its child with the cities.
    QVERIFY(!text.contains(u"河北省"_s));
    // Looks for the name followed by the quote and the items attribute, which fits a child for the
    // province's cities but not the province list, where the name may stand.
    QVERIFY(!text.contains(u"山西省\" items"_s));
    QCOMPARE(fileBytes(folder + u"/mail.ini"_s), iniBefore); // the account was not touched

    // The program's own reader sees what the maker made.
    SettingsDocument program;
    program.load(path);
    const pugi::xml_node comboboxs = requirePickLists(program.document());
    QCOMPARE(pickListEntries(findChildElement(comboboxs, pickList::model)),
             (QStringList{u"甲型"_s, u"乙型"_s, u"丙型 新品"_s}));
    QCOMPARE(pickListEntries(findChildElement(comboboxs, pickList::duty)),
             QStringList{u"工程师"_s});
    const pugi::xml_node provinces = findChildElement(comboboxs, pickList::province);
    QCOMPARE(pickListEntries(provinces),
             (QStringList{u"天津市"_s, u"北京市"_s, u"河北"_s, u"山西省"_s}));
    const QHash<QString, QStringList> cities = citiesByProvince(provinces);
    QCOMPARE(cities.value(u"天津市"_s), QStringList{u"和平区"_s});
    QCOMPARE(cities.value(u"北京市"_s), (QStringList{u"东城区"_s, u"西城区"_s}));
    QCOMPARE(cities.value(u"河北"_s), (QStringList{u"石家庄市"_s, u"唐山市"_s}));
    // A province without cities has no entry at all in this hash, not an entry with an empty list.
    QVERIFY(!cities.contains(u"山西省"_s));
    QCOMPARE(readBack(path), lists);
}

void TestDeploymentEditors::listsWithCharactersTheEncodingLacksAreWrittenInUtf8() {
    QTemporaryDir dir;
    QVERIFY(makeDeployment(dir.path(), u"settings/encodings/gb2312.xml"_s));
    DeploymentEditor editor;
    editor.open(dir.path());
    PickListContent lists = editor.lists();
    // The first character lies outside the Basic Multilingual Plane and has no GB2312 code, so the
    // file cannot stay in its encoding. The save still goes through, with one note and a new
    // declaration.
    lists.lists[0] << u"𠮷型"_s;
    const QStringList notes = editor.save(editor.account(), lists, {});
    QCOMPARE(notes.size(), 1);
    QVERIFY(notes.first().contains(u"UTF-8"_s));
    const QString path = dir.filePath(u"config.xml"_s);
    QVERIFY(fileBytes(path).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QCOMPARE(readBack(path), lists);
}

void TestDeploymentEditors::listsAreCleanedOnReading() {
    QTemporaryDir dir;
    // The model list splits into " 甲型 ", "", "乙型", "甲型" and "", which leaves 甲型 and 乙型. The
    // child's parentText ends in a space, so its cities reach 北京市 only if both names are cleaned
    // alike.
    const QByteArray messy = R"(<?xml version="1.0" encoding="UTF-8"?>
<SAMPLE>
	<COMBOBOXS>
		<CBB_MODEL items=" 甲型 ||乙型|甲型|" />
		<CBB_PERSON items="国有企业" />
		<CBB_PURPOSE items="研发" />
		<CBB_REGION items="北京市 |河北省">
			<PROVINCE parentText="北京市 " items="东城区| 东城区" />
		</CBB_REGION>
	</COMBOBOXS>
</SAMPLE>
)";
    QVERIFY(writeBytes(dir.filePath(u"config.xml"_s), messy));
    DeploymentEditor editor;
    editor.open(dir.path());
    QVERIFY(editor.listsNeedCleaning());
    const PickListContent lists = editor.lists();
    QCOMPARE(lists.lists[0], (QStringList{u"甲型"_s, u"乙型"_s}));
    QCOMPARE(lists.lists[3], QStringList()); // CBB_DUTY is missing
    QCOMPARE(lists.provinces,
             (QList<ProvinceCities>{{u"北京市"_s, {u"东城区"_s}}, {u"河北省"_s, {}}}));

    // An empty list cannot be saved: the window would show one blank entry.
    const QString refusal = [&] {
        // The lambda turns the exception into its message. If nothing is thrown it returns an
        // empty string, which fails the check on the wording below.
        try {
            editor.save(editor.account(), lists, {});
        } catch (const std::runtime_error& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    }();
    QVERIFY2(refusal.contains(u"“职位”列表至少要有一项"_s), qPrintable(refusal));

    PickListContent complete = lists;
    complete.lists[3] = {u"工程师"_s};
    // The folder has no mail.ini, and the lists can be saved all the same because the account is
    // handed back just as the editor gave it.
    editor.save(editor.account(), complete, {});
    QCOMPARE(readBack(dir.filePath(u"config.xml"_s)), complete);
}

void TestDeploymentEditors::failedSaveLeavesNothingBehindForTheNext() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"deployment"_s);
    QVERIFY(makeDeployment(folder, u"settings/encodings/gb2312.xml"_s));
    DeploymentEditor editor;
    editor.open(folder);
    const PickListContent original = editor.lists();

    // Built from a copy, so `original` stays free of the entry that is later taken back.
    PickListContent withdrawn = original;
    withdrawn.lists[0] << u"撤回的型号"_s;
    {
        // Keeps the folder closed to writing for this block only; the save after it must succeed.
        ReadOnlyFolder locked(folder);
        // Some accounts, an administrator's for instance, can write in spite of the folder's
        // permissions. The save would then succeed and there would be no failure to test.
        if (!locked.refusesWrites())
            QSKIP("this machine lets the test write into a read-only folder");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, editor.save(editor.account(), withdrawn, {}));
    }
    // The maker takes the entry back and changes another list: only that change is written.
    PickListContent next = original;
    next.lists[1] << u"外资企业"_s;
    editor.save(editor.account(), next, {});
    // Comparing all lists proves two things at once: the new entry was written, and the withdrawn
    // model did not slip in from the failed attempt.
    QCOMPARE(readBack(folder + u"/config.xml"_s), next);
}

// The customer's program records a send, an editor adds a comment and changes a list, while the
// maker edits other lists in the desk: saving keeps all of it, CR LF line breaks too.
void TestDeploymentEditors::editsGoOntoWhatAnotherProgramSaved() {
    QTemporaryDir dir;
    QVERIFY(makeDeployment(dir.path(), u"settings/encodings/gb2312.xml"_s));
    const QString path = dir.filePath(u"config.xml"_s);
    const DecodedXml original = decodeXml(fileBytes(path));
    // replace() works in place, so it is given a copy of the const text. The result is encoded
    // back into the fixture's own encoding, giving a file that differs in its line breaks alone.
    QVERIFY(writeBytes(path, *encodeXml(QString(original.text).replace(u"\n"_s, u"\r\n"_s).toUtf8(),
                                        original.encoding)));

    DeploymentEditor editor;
    editor.open(dir.path());
    // Read before any other program writes. This is the state from which the editor later tells
    // the maker's changes from those made on disk.
    PickListContent mine = editor.lists();
    mine.lists[0] << u"丙型"_s;
    mine.lists[3] = {u"采购"_s};
    province(mine, u"河北省"_s).cities << u"保定市"_s;

    SettingsDocument customer;
    customer.load(path);
    // No save() follows: recordSend puts the time into the file itself, and the document loaded
    // next has to find it there to carry it along.
    customer.recordSend(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)), QLocale(u"zh_CN"_s));
    {
        SettingsDocument other;
        other.load(path);
        other.document().append_child(pugi::node_comment).set_value(" 另一个程序的注释 ");
        requireChildElement(other.root(), "COMBOBOXS").append_child("EXTRA");
        other.save();
    }
    // Changes list 1, which the maker left alone. Changes to different lists can be joined without
    // a question.
    changeOnDisk(path, [](PickListContent& lists) { lists.lists[1] << u"外资企业"_s; });

    const auto neverAsked = [](const QStringList& lists) {
        qWarning() << "asked about" << lists;
        // Cancel makes an unexpected question fail the test, since save would then throw; the
        // warning names the list that was asked about.
        return DeploymentEditor::ConflictChoice::Cancel;
    };
    const QStringList notes = editor.save(editor.account(), mine, {}, neverAsked);
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.first().contains(u"别的程序"_s), qPrintable(notes.first()));

    PickListContent expected = mine;
    expected.lists[1] << u"外资企业"_s;
    QCOMPARE(readBack(path), expected);
    // The editor also takes over the other program's entry, so the window can show the joined
    // lists and the next save starts from them.
    QCOMPARE(editor.lists(), expected);
    QVERIFY(!editor.isModified(editor.account(), expected));
    const QString text = decodeXml(fileBytes(path)).text;
    for (const QString& kept : {u"<!-- 样品申请的下拉列表 -->"_s, u"<!-- 另一个程序的注释 -->"_s,
                                u"sendDateTime=\"2025/01/02 03:04:05\""_s, u"<EXTRA />"_s})
        QVERIFY2(text.contains(kept), qPrintable(kept + u"\n"_s + text));
    // The number of CR LF pairs, of LF and of CR must all be equal. A lone LF from newly written
    // lines or a doubled CR would break one of the two comparisons.
    QCOMPARE(text.count(u"\r\n"_s), text.count(u'\n'));
    QCOMPARE(text.count(u'\r'), text.count(u'\n'));

    // Nothing changed on disk since: nothing to say.
    expected.lists[2] << u"试产"_s;
    // No note this time, which shows that the first save also renewed the state the editor
    // compares the disk with.
    QCOMPARE(editor.save(editor.account(), expected, {}, neverAsked), QStringList());
    QCOMPARE(readBack(path), expected);
}

void TestDeploymentEditors::listsChangedOnBothSides_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("asked"); // the list named in the question
    QTest::addColumn<int>("answer");    // DeploymentEditor::ConflictChoice

    const auto rows = [](const char* name, const QString& kind, const QString& asked) {
        using Choice = DeploymentEditor::ConflictChoice;
        // Three rows for each kind, one per answer. The answer travels as an int to fit the
        // column's type and is cast back in the test.
        for (const auto& [choice, answer] :
             {std::pair{"mine", Choice::KeepMine}, std::pair{"the file's", Choice::KeepFile},
              std::pair{"cancelled", Choice::Cancel}})
            QTest::addRow("%s, %s", name, choice) << kind << asked << int(answer);
    };
    rows("one list", u"list"_s, u"申请型号"_s);
    rows("a province's cities", u"cities"_s, u"河北省的城市"_s);
    // The question names the list of provinces, not the cities of 河北省: on the maker's side there
    // is no longer such a province to have cities.
    rows("a province removed while its cities changed", u"removed"_s, u"省份"_s);
}

// Where the other program changed a list the maker changed too, the maker says whose stays;
// every other change of both sides is saved whatever the answer, unless it is 取消.
void TestDeploymentEditors::listsChangedOnBothSides() {
    QFETCH(QString, kind);
    QFETCH(QString, asked);
    QFETCH(int, answer);
    const auto choice = DeploymentEditor::ConflictChoice(answer);

    QTemporaryDir dir;
    QVERIFY(makeDeployment(dir.path(), u"settings/encodings/gb2312.xml"_s));
    const QString path = dir.filePath(u"config.xml"_s);
    DeploymentEditor editor;
    editor.open(dir.path());
    PickListContent mine = editor.lists();
    editBoth(mine, kind, true);
    mine.lists[3] = {u"采购"_s}; // the other program leaves this one alone
    changeOnDisk(path, [&](PickListContent& lists) { editBoth(lists, kind, false); });
    // Read after the other program's change and before the save, because the save overwrites the
    // file.
    const PickListContent theirs = readBack(path);
    const QByteArray before = fileBytes(path);

    QStringList questions;
    const auto ask = [&](const QStringList& lists) {
        // Collects the names from all calls, so comparing with a list of one also shows that the
        // untouched and the one-sided lists were not asked about.
        questions << lists;
        return choice;
    };
    if (choice == DeploymentEditor::ConflictChoice::Cancel) {
        // Cancelling ends the save with an exception of its own. The file keeps its bytes, and the
        // maker's edits still count as unsaved, so they can be tried again.
        QVERIFY_THROWS_EXCEPTION(SaveCancelled, editor.save(editor.account(), mine, {}, ask));
        QCOMPARE(questions, QStringList{asked});
        QCOMPARE(fileBytes(path), before);
        QVERIFY(editor.isModified(editor.account(), mine));
        return;
    }
    const QStringList notes = editor.save(editor.account(), mine, {}, ask);
    QCOMPARE(questions, QStringList{asked});
    QVERIFY2(notes.size() == 1 && notes.first().contains(asked), qPrintable(notes.join(u'\n')));
    // With KeepMine nothing more is needed: the other side changed no list besides the disputed
    // one.
    PickListContent expected = mine;
    if (choice == DeploymentEditor::ConflictChoice::KeepFile)
        keepTheirs(expected, theirs, kind);
    QCOMPARE(readBack(path), expected);
    QCOMPARE(editor.lists(), expected);

    // Without anybody to ask, nothing is saved.
    changeOnDisk(path, [&](PickListContent& lists) { lists.lists[3] = {u"厂长"_s}; });
    PickListContent again = expected;
    again.lists[3] = {u"总工"_s};
    QVERIFY_THROWS_EXCEPTION(SaveCancelled, editor.save(editor.account(), again, {}));
}

void TestDeploymentEditors::entryRules_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem"); // part of it; empty when the entry may join

    QTest::newRow("plain") << u"SRX-R101 贴片电阻"_s << QString();
    QTest::newRow("spaces at the ends are dropped") << u"  乙型 "_s << QString();
    QTest::newRow("empty") << QString() << u"不能为空"_s;
    // U+3000 is the full-width space of Chinese text and counts as blank like the ordinary one.
    QTest::newRow("blank") << u" \u3000 "_s << u"不能为空"_s;
    QTest::newRow("separator") << u"甲|乙"_s << u"“|”"_s;
    QTest::newRow("tab") << u"甲\t乙"_s << u"控制字符"_s;
    QTest::newRow("line break") << u"甲\n乙"_s << u"控制字符"_s;
    // The ends are trimmed before the comparison, so the space does not make this a new entry, and
    // the message names the existing one.
    QTest::newRow("repeat") << u"甲型 "_s << u"已经有“甲型”"_s;
}

void TestDeploymentEditors::entryRules() {
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const QString found = entryProblem(text, {u"甲型"_s});
    if (problem.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.contains(problem), qPrintable(found));
}

void TestDeploymentEditors::listProblems_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("problems"); // of the saving check, in the list's order
    QTest::addColumn<QStringList>("cleaned");

    const auto repeated = [](const QString& entry) {
        return u"“申请型号”列表：列表里已经有“%1”。"_s.arg(entry);
    };
    QTest::newRow("every entry fine")
        << QStringList{u"甲型"_s, u"乙型"_s} << QStringList() << QStringList{u"甲型"_s, u"乙型"_s};
    // Each of the two equal entries gets a message, so the window can point at both places.
    QTest::newRow("a repeat: both told") << QStringList{u"甲型"_s, u"乙型"_s, u"甲型"_s}
                                         << QStringList{repeated(u"甲型"_s), repeated(u"甲型"_s)}
                                         << QStringList{u"甲型"_s, u"乙型"_s};
    // The expected result fits a comparison of the trimmed entry with the others as written: " 甲型
    // " trimmed equals the second entry and is told, while the second differs from the first as it
    // stands and is not.
    QTest::newRow("a repeat with spaces: told where the spaces are")
        << QStringList{u" 甲型 "_s, u"甲型"_s} << QStringList{repeated(u"甲型"_s)}
        << QStringList{u"甲型"_s};
    // By the same comparison neither is told: trimmed, each is 甲型, and the other still has its
    // space. Cleaning trims before it looks for repeats and so leaves one.
    QTest::newRow("the same spaces twice")
        << QStringList{u" 甲型"_s, u" 甲型"_s} << QStringList() << QStringList{u"甲型"_s};
    // Cleaning drops what cannot be mended by trimming: the blanks go, and so does the entry
    // holding the separator, which is not split in two.
    QTest::newRow("empties and a separator")
        << QStringList{QString(), u"甲型"_s, u" "_s, u"甲|乙"_s}
        << QStringList{u"“申请型号”列表：选项不能为空。"_s, u"“申请型号”列表：选项不能为空。"_s,
                       u"“申请型号”列表：选项“甲|乙”里不能有“|”：config.xml 用它分隔各个选项。"_s}
        << QStringList{u"甲型"_s};
    // The second value differs from the other two in its very last character, so a comparison that
    // stops early would take all three for the same.
    const QString long_ = u"长"_s.repeated(100000);
    QTest::newRow("over-long values")
        << QStringList{long_, long_ + u'!', long_} << QStringList{repeated(long_), repeated(long_)}
        << QStringList{long_, long_ + u'!'};

    QStringList many;
    for (int n = 0; n < 30000; ++n)
        many << u"型号 %1"_s.arg(n);
    // Copied before the three faulty entries are added, as cleaning has to lead back to exactly
    // these 30 000. Messages come in list order: the first 型号 7 from its place near the top, the
    // other three from the end.
    QStringList manyCleaned = many;
    many << u"型号 7"_s << u" 型号 9 "_s << QString();
    QTest::newRow("30 000 models")
        << many
        << QStringList{repeated(u"型号 7"_s), repeated(u"型号 7"_s), repeated(u"型号 9"_s),
                       u"“申请型号”列表：选项不能为空。"_s}
        << manyCleaned;
}

void TestDeploymentEditors::listProblems() {
    QFETCH(QStringList, entries);
    QFETCH(QStringList, problems);
    QFETCH(QStringList, cleaned);

    PickListContent content;
    // The other three lists and the province get one good entry each, since an empty list would
    // add a problem of its own.
    content.lists = {entries, {u"国有企业"_s}, {u"研发"_s}, {u"工程师"_s}};
    content.provinces = {{u"北京市"_s, {u"东城区"_s}}};
    QCOMPARE(pickListContentProblems(content), problems);
    QCOMPARE(cleanedEntries(entries), cleaned);
    // Removed all but the first, as selected in the window.
    PickListModel model;
    model.setEntries(cleaned);
    // Every row but the first. With one entry in the cleaned list this stays empty, and removing
    // nothing has to leave the entry in place.
    QList<int> rows;
    for (int row = 1; row < model.rowCount(); ++row)
        rows << row;
    model.remove(rows);
    QCOMPARE(model.entries(), cleaned.mid(0, 1));

    // The cleaned list pasted into itself, with one more: only that one goes in.
    const PastedEntries pasted = pastedEntries(cleaned.join(u'\n') + u"\n新型"_s, cleaned);
    QCOMPARE(pasted.entries, QStringList{u"新型"_s});
    // Every cleaned entry is in the list already, so all of them are counted as repeats and none
    // goes in a second time.
    QCOMPARE(pasted.repeated, int(cleaned.size()));
}

void TestDeploymentEditors::paste_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("repeated");
    QTest::addColumn<QString>("problem");

    QTest::newRow("a spreadsheet column")
        << u"丙型\r\n 丁型 \r\n\r\n戊型\r\n"_s << QStringList{u"丙型"_s, u"丁型"_s, u"戊型"_s} << 0
        << QString();
    // The text splits at the separator too. 甲型 is in the model already and is the one repeat; the
    // empty piece between the two bars is passed over without being counted.
    QTest::newRow("items copied from config.xml")
        << u"甲型|丙型||丁型"_s << QStringList{u"丙型"_s, u"丁型"_s} << 1 << QString();
    QTest::newRow("repeats within the paste")
        << u"丙型\n丙型\n"_s << QStringList{u"丙型"_s} << 1 << QString();
    // A single tab is enough to refuse the whole paste, including the good first line, and the
    // message names the line it was found in.
    QTest::newRow("two columns: nothing pasted")
        << u"丙型\n丁型\t2\n"_s << QStringList() << 0 << u"第 2 行"_s;
    QTest::newRow("nothing to paste") << u"\n \n"_s << QStringList() << 0 << u"没有文字"_s;
}

void TestDeploymentEditors::paste() {
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QFETCH(int, repeated);
    QFETCH(QString, problem);

    PickListModel model;
    model.setEntries({u"甲型"_s});
    const PastedEntries pasted = model.paste(text);
    QCOMPARE(pasted.entries, entries);
    QCOMPARE(pasted.repeated, repeated);
    QVERIFY2(problem.isEmpty() ? pasted.problem.isEmpty() : pasted.problem.contains(problem),
             qPrintable(pasted.problem));
    // Holds for refused pastes as well: `entries` is empty there, so the model must still contain
    // just its first entry.
    QCOMPARE(model.entries(), QStringList{u"甲型"_s} + entries);
}

void TestDeploymentEditors::pasteOfSeveralColumns_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("columns"); // the places of the columns that hold text
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QStringList>("entries");

    // 丁型 has an empty second cell, but the column counts as holding text because other rows fill
    // it.
    QTest::newRow("model and count, the first chosen")
        << u"丙型\t2\r\n丁型\t\r\n\r\n戊型\t5\r\n"_s << QList<int>{0, 1} << 0
        << QStringList{u"丙型"_s, u"丁型"_s, u"戊型"_s};
    QTest::newRow("count and model, the second chosen")
        << u"2\t丙型\n5\t 丁型 \n"_s << QList<int>{0, 1} << 1 << QStringList{u"丙型"_s, u"丁型"_s};
    // The columns on either side are empty and not offered. The one left keeps its original place,
    // 1, and that is the number to choose it by.
    QTest::newRow("only one column holds text")
        << u"\t丙型\t\n\t丁型\t\n"_s << QList<int>{1} << 1 << QStringList{u"丙型"_s, u"丁型"_s};
    // The first row has no second cell and adds nothing, so choosing column 1 gives the 2 alone.
    QTest::newRow("a row shorter than the others")
        << u"丙型\n丁型\t2\n"_s << QList<int>{0, 1} << 1 << QStringList{u"2"_s};
}

// Columns copied from a spreadsheet are told apart, and the one chosen pastes as a column would.
void TestDeploymentEditors::pasteOfSeveralColumns() {
    QFETCH(QString, text);
    QFETCH(QList<int>, columns);
    QFETCH(int, chosen);
    QFETCH(QStringList, entries);

    QList<int> found;
    for (const PastedColumn& column : pastedColumns(text))
        found << column.index;
    QCOMPARE(found, columns);
    PickListModel model;
    model.setEntries({u"甲型"_s});
    // The chosen column is cut out first, because paste refuses text that still contains tabs.
    const PastedEntries pasted = model.paste(pastedColumnText(text, chosen));
    QVERIFY2(pasted.problem.isEmpty(), qPrintable(pasted.problem));
    QCOMPARE(pasted.entries, entries);
}

void TestDeploymentEditors::modelEditing() {
    PickListModel model;
    model.setEntries({u"北京市"_s, u"河北省"_s, u"山西省"_s},
                     {{u"东城区"_s}, {u"石家庄市"_s}, {u"太原市"_s}});
    // The spies are attached after setEntries, so filling the model is not among the signals
    // counted at the end.
    QSignalSpy edited(&model, &PickListModel::edited);
    QSignalSpy refused(&model, &PickListModel::refused);

    // A province moves with its cities.
    QVERIFY(model.move(0, 1));
    QVERIFY(model.move(2, -2));
    QVERIFY(!model.move(0, -1));
    QCOMPARE(model.entries(), (QStringList{u"山西省"_s, u"河北省"_s, u"北京市"_s}));
    QCOMPARE(model.children(0), QStringList{u"太原市"_s});
    QCOMPARE(model.children(2), QStringList{u"东城区"_s});

    // Edited in place: a rule broken is refused with its reason, the entry stays.
    QVERIFY(!model.setData(model.index(1), u"北京市"_s, Qt::EditRole));
    QVERIFY(!model.setData(model.index(1), u"河|北"_s, Qt::EditRole));
    QCOMPARE(refused.size(), 2);
    QVERIFY(model.setData(model.index(1), u" 河北 "_s, Qt::EditRole));
    QCOMPARE(model.entries().at(1), u"河北"_s);
    QCOMPARE(model.children(1), QStringList{u"石家庄市"_s});

    QVERIFY(model.add(u"北京市"_s).contains(u"已经有"_s));
    QCOMPARE(model.add(u"天津市"_s), QString());
    // Both numbers refer to the rows before the removal. Of 山西省, 河北, 北京市, 天津市 the first and third
    // go; removing them one by one without allowing for the shift would take 天津市 instead.
    model.remove({0, 2});
    QCOMPARE(model.entries(), (QStringList{u"河北"_s, u"天津市"_s}));
    QCOMPARE(model.children(0), QStringList{u"石家庄市"_s});
    // Two moves, one rename, one addition and one removal. The refused attempts must not count,
    // and removing two rows at once is one edit.
    QCOMPARE(edited.size(), 5);
}

void TestDeploymentEditors::folderFromTheExamples() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"new/deployment"_s);
    createDeploymentFromExamples(folder, examplesDir());
    for (const QString& name : {u"config.xml"_s, u"mail.ini"_s}) {
        // Files copied out of Qt resources come out read-only, so the folder's maker has to make
        // them writable or the first save would fail.
        QVERIFY(QFileInfo(folder + u'/' + name).isWritable());
    }
    QCOMPARE(fileBytes(folder + u"/config.xml"_s),
             fileBytes(sourceFile(u"resources/config.xml"_s)));

    DeploymentEditor editor;
    editor.open(folder);
    QVERIFY(editor.hasLists());
    QCOMPARE(editor.accountProblem(), QString());
    // The example's user name is enciphered in mail.ini, so reading it back in plain shows that
    // the copied file and its key fit together.
    QCOMPARE(editor.account().userName, u"user@example.com"_s);

    // Never over the maker's own files.
    QVERIFY(writeBytes(folder + u"/mail.ini"_s, "mine"));
    try {
        createDeploymentFromExamples(folder, examplesDir());
        // Reached only if nothing was thrown. QFAIL returns from the test and throws nothing
        // itself, so the catch below does not see it.
        QFAIL("a folder with a deployment was made again");
    } catch (const std::runtime_error& error) {
        QVERIFY(QString::fromUtf8(error.what()).contains(u"已经有 config.xml"_s));
    }
    QCOMPARE(fileBytes(folder + u"/mail.ini"_s), QByteArray("mine"));
}

void TestDeploymentEditors::checkLinesInTheDesksWords_data() {
    QTest::addColumn<QByteArrayList>("iniChanges"); // lines replacing the example's of that key
    QTest::addColumn<QString>("failedStep");

    QTest::newRow("values missing or wrong")
        << QByteArrayList{"host=", "port=many", "tls=sometimes", "timeoutSeconds=0",
                          "caFile=none.pem"}
        << u"mail.ini"_s;
    // The values stay as they were enciphered while the key beside them changes, so deciphering is
    // the step that has to fail.
    QTest::newRow("enciphered under another key") << QByteArrayList{"key=OtherKey"} << u"解密"_s;
    // Nothing listens on port 1 of the loopback address: refused at once.
    QTest::newRow("server refuses")
        << QByteArrayList{"host=127.0.0.1", "port=1", "tls=none", "timeoutSeconds=5"}
        << u"服务器"_s;
}

// The desk's maker fills in the account form and never sees mail.ini's keys: the check's lines
// speak of the form's fields there, while the command's name the keys it edits.
void TestDeploymentEditors::checkLinesInTheDesksWords() {
    QFETCH(QByteArrayList, iniChanges);
    QFETCH(QString, failedStep);

    QTemporaryDir dir;
    const QString folder = dir.path();
    QVERIFY(QFile::copy(sourceFile(u"resources/config.xml"_s), folder + u"/config.xml"_s));
    QVERIFY(QFile::copy(sourceFile(u"packaging/mail.ini"_s), folder + u"/mail.ini"_s));
    QByteArrayList lines = fileBytes(folder + u"/mail.ini"_s).split('\n');
    for (QByteArray& line : lines) {
        for (const QByteArray& change : iniChanges) {
            // Compares up to and including the equals sign, so a key cannot match a longer one
            // that begins the same way. A change whose key has no line of its own in the example
            // would have no effect.
            if (line.startsWith(change.left(change.indexOf('=') + 1)))
                line = change;
        }
    }
    QVERIFY(writeBytes(folder + u"/mail.ini"_s, lines.join('\n')));

    // The word boundaries keep "port" from matching inside "support". The name of the enciphering
    // command counts as well, as the desk's maker has no use for it.
    static const QRegularExpression keys(u"\\b(host|port|tls|userName|password|senderAddress|"
                                         u"recipientAddress|caFile|timeoutSeconds|key)\\b|"
                                         u"sample-request-encipher"_s);
    for (const bool desk : {true, false}) {
        DeploymentCheckOptions options;
        options.folder = folder;
        // The function turns mail.ini keys into the names of the form's fields; with nullptr the
        // lines keep the keys themselves.
        options.keyNames = desk ? accountFieldName : nullptr;
        QStringList keysNamed;
        bool failed = false;
        checkDeployment(options, [&](const CheckLine& line) {
            // Stays true once set, since other lines follow the failed one. A failure in some
            // other step does not count.
            failed = failed || (line.mark == CheckLine::Mark::Failed && line.step == failedStep);
            QString text = line.step + u' ' + line.detail + u' ' + line.advice;
            // The folder's path is taken out first: a temporary path could contain one of the
            // words and be mistaken for a key.
            text.remove(QDir::toNativeSeparators(folder));
            if (text.contains(keys))
                keysNamed << text;
        });
        QVERIFY(failed);
        // One comparison covers both directions: for the desk no line may name a key, and for the
        // command at least one must, which also proves that the pattern finds keys at all.
        QVERIFY2(desk == keysNamed.isEmpty(), qPrintable(keysNamed.join(u'\n')));
    }
}

QTEST_GUILESS_MAIN(TestDeploymentEditors)
#include "tst_deploymenteditors.moc"
