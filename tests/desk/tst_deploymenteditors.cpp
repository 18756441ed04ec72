// The deployment's editors without a window: mail.ini and config.xml written as the maker edits
// them, and read back by the program's own readers.

#include "charset/Charset.h"
#include "mail/MailSettingsFile.h"
#include "mail/UnEncryptString.h"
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

using namespace Qt::StringLiterals;

namespace {

// Runs the deployment editing code on files in temporary folders and checks what lands on disk,
// byte for byte or through the program's own readers. Small helpers set up a deployment, supply a
// valid account and pick values out of raw INI bytes. The account tests save mail.ini and decipher
// it again. The pick-list tests open a DeploymentEditor, change a copy of its lists, hand the copy
// to save and load config.xml afresh. The remaining tests call the entry rules, the paste and the
// list model directly. Each test makes its own folder or model, so none depends on another having
// run.
QString examplesDir() {
    return u":/examples"_s;
}

// TEST_SOURCE_DIR must be a string literal, because it is joined to "/../" at compile time.
// Relative paths therefore start at the parent of the test directory.
QString sourceFile(const QString& relative) {
    return QStringLiteral(TEST_SOURCE_DIR "/../") + relative;
}

// A folder holding the given config.xml fixture and the example mail.ini.
bool makeDeployment(const QString& folder, const QString& configFixture) {
    // QFile::copy does not overwrite, so the folder must hold neither file yet; a second call on
    // the same folder returns false. An existing folder is fine, since mkpath succeeds on it.
    return QDir().mkpath(folder) &&
           QFile::copy(QStringLiteral(TEST_FIXTURES_DIR "/") + configFixture,
                       folder + u"/config.xml"_s) &&
           QFile::copy(sourceFile(u"packaging/mail.ini"_s), folder + u"/mail.ini"_s);
}

// A complete account that passes mailAccountProblems as it stands, so a test that spoils one field
// gets exactly one problem. caFile stays empty here; a test that sets it needs a matching file in
// its folder.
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

// Whole-line comments in file order, with their indentation kept. A comment that follows a value
// on the same line is not collected, so comparing two results shows whether the standalone
// comments survived a save.
QStringList commentLines(const QByteArray& ini) {
    QStringList comments;
    for (const QByteArray& line : ini.split('\n')) {
        if (line.trimmed().startsWith(';'))
            comments << QString::fromUtf8(line);
    }
    return comments;
}

// The value of a plain `name=value` line, as the desk writes enciphered values and keys.
QString iniValue(const QByteArray& ini, const QByteArray& name) {
    // Takes the first matching line of the whole file and ignores sections. The name must start
    // the line and touch the "=", so "key = x" is not found. Trimming also removes the CR of a CR
    // LF file. A missing name and an empty value both compare equal to empty text.
    for (const QByteArray& line : ini.split('\n')) {
        if (line.startsWith(name + '='))
            return QString::fromUtf8(line.mid(name.size() + 1).trimmed());
    }
    return {};
}

// Loads the file into a new document, so a comparison tests what was written and not what an
// editor still holds in memory.
PickListContent readBack(const QString& path) {
    SettingsDocument document;
    document.load(path);
    return readPickListContent(document.document());
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot of the same name without that ending runs once for each row.
class TestDeploymentEditors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mailIniValues_data();
    void mailIniValues();
    void accountSavedReadsBackThroughTheProgramsReader();
    void accountProblems_data();
    void accountProblems();
    void listsEditedAreWrittenInTheFilesEncoding();
    void listsWithCharactersTheEncodingLacksAreWrittenInUtf8();
    void listsAreCleanedOnReading();
    void failedSaveLeavesNothingBehindForTheNext();
    void entryRules_data();
    void entryRules();
    void listProblems_data();
    void listProblems();
    void paste_data();
    void paste();
    void modelEditing();
    void folderFromTheExamples();
};

// Each row gives a whole file before and after, so a changed space, line end or comment fails the
// comparison as much as a wrong value does.
void TestDeploymentEditors::mailIniValues_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("expected");

    // host=new.example and tls=none set in every row.
    QTest::newRow("comments, spacing, unknown keys and other sections kept")
        << QByteArray("; the account\n[MailSettings]\nhost = old.example   ; the server\n"
                      "extra=1\ntls=starttls\n\n[Other]\nhost=elsewhere\n")
        << QByteArray("; the account\n[MailSettings]\nhost = new.example   ; the server\n"
                      "extra=1\ntls=none\n\n[Other]\nhost=elsewhere\n");
    // The three spaces before the comment belong to the comment's side and stay, while the value
    // goes directly after the "=".
    QTest::newRow("empty value before a comment")
        << QByteArray("[MailSettings]\nhost=   ; fill in\ntls=\n")
        << QByteArray("[MailSettings]\nhost=new.example   ; fill in\ntls=none\n");
    // The new tls line goes between the host line and the comment and takes the file's CR LF. In
    // the literal, the last hex escape ends at "[" because that is no hex digit; a letter from a
    // to f there would be read as part of the escape.
    QTest::newRow("CRLF and byte-order mark kept, missing key after the section's last key")
        << QByteArray("\xEF\xBB\xBF[MailSettings]\r\nhost=old\r\n; end of account\r\n\r\n[B]\r\n")
        << QByteArray("\xEF\xBB\xBF[MailSettings]\r\nhost=new.example\r\ntls=none\r\n"
                      "; end of account\r\n\r\n[B]\r\n");
    // The value goes into the first host line and the later one disappears, so no reader can pick
    // up the stale "b", whichever of two equal keys it prefers.
    QTest::newRow("a key written twice keeps its first line")
        << QByteArray("[MailSettings]\nhost=a\ntls=auto\nhost=b\n")
        << QByteArray("[MailSettings]\nhost=new.example\ntls=none\n");
    // The input's last line has no line end. It gets one, then a blank line sets the new section
    // apart; the empty file in the next row gets no blank line.
    QTest::newRow("no section: one at the end") << QByteArray("; nothing yet")
                                                << QByteArray("; nothing yet\n\n[MailSettings]\n"
                                                              "host=new.example\ntls=none\n");
    QTest::newRow("empty file") << QByteArray()
                                << QByteArray("[MailSettings]\nhost=new.example\ntls=none\n");
    // Cutting at the first semicolon would take b" ; note for the comment and leave half of the
    // old value behind.
    QTest::newRow("a semicolon inside quotes is no comment")
        << QByteArray("[MailSettings]\nhost=\"a;b\" ; note\ntls=none\n")
        << QByteArray("[MailSettings]\nhost=new.example ; note\ntls=none\n");
}

void TestDeploymentEditors::mailIniValues() {
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, expected);
    // Where both keys are missing, they are expected in the order given here: host, then tls.
    QCOMPARE(withMailIniValues(ini, {{"host", u"new.example"_s}, {"tls", u"none"_s}}), expected);
}

// Saves an account three times: over the example file, over its own result, and with no file
// present. The program's loader checks the first save, the raw bytes the second, and the desk's
// reader the first and the last.
void TestDeploymentEditors::accountSavedReadsBackThroughTheProgramsReader() {
    QTemporaryDir dir;
    const QString folder = dir.path();
    QVERIFY(QFile::copy(sourceFile(u"packaging/mail.ini"_s), folder + u"/mail.ini"_s));
    QVERIFY(QDir(folder).mkpath(u"certs"_s));
    // The file has to exist, because a certificate that is missing from the folder counts as a
    // problem and saving refuses an account with problems. Its content plays no part.
    QVERIFY(writeBytes(folder + u"/certs/ca.pem"_s, "not checked here"));
    const QByteArray original = fileBytes(folder + u"/mail.ini"_s);

    MailAccount account = someAccount();
    // Shown in the system's own form, as the desk reads it back.
    account.caFile = QDir::toNativeSeparators(u"certs/ca.pem"_s);
    // The last argument is the text to start from when the folder has no mail.ini. One exists
    // here, so it stays empty.
    saveMailAccount(folder, account, {});
    const QByteArray first = fileBytes(folder + u"/mail.ini"_s);

    const MailSettingsLoad load = loadMailSettings(folder);
    QCOMPARE(load.problem, QString());
    const MailSettings& s = load.settings;
    // User name, password and sender are stored enciphered under the key in the same file; host,
    // port, recipient and the rest are compared as plain values.
    QCOMPARE(UnEncryptString(s.userName, s.key), account.userName);
    QCOMPARE(UnEncryptString(s.password, s.key), account.password);
    QCOMPARE(UnEncryptString(s.senderAddress, s.key), account.senderAddress);
    QCOMPARE(s.host, account.host);
    QCOMPARE(s.port, account.port);
    QCOMPARE(s.tls, account.tls);
    QCOMPARE(s.recipientAddress, account.recipientAddress);
    // The account holds a path relative to the deployment folder; the loader returns it joined to
    // that folder, with forward slashes.
    QCOMPARE(s.caFile, QDir(folder).filePath(u"certs/ca.pem"_s));
    QCOMPARE(s.timeoutSeconds, account.timeoutSeconds);
    QVERIFY(!first.contains("ExampleKey"));
    QCOMPARE(commentLines(first), commentLines(original));

    // The desk reads back what it wrote; a second save draws another key. (Read from the bytes:
    // the INI reader keeps a file it read in this process while its size and time stamp stay.)
    QCOMPARE(readMailAccount(folder).account, account);
    QCOMPARE(readMailAccount(folder).problem, QString());
    saveMailAccount(folder, account, {});
    const QByteArray second = fileBytes(folder + u"/mail.ini"_s);
    const QString key = iniValue(second, "key");
    QVERIFY(key != s.key);
    QVERIFY(iniValue(second, "password") != s.password);
    // Key and enciphered values have to be replaced together: the new password text opens only
    // with the key from the same save.
    QCOMPARE(UnEncryptString(iniValue(second, "password"), key), account.password);

    // Without a mail.ini, the template's comments come along.
    QVERIFY(QFile::remove(folder + u"/mail.ini"_s));
    saveMailAccount(folder, account, original);
    QCOMPARE(commentLines(fileBytes(folder + u"/mail.ini"_s)), commentLines(original));
    QCOMPARE(readMailAccount(folder).account, account);
}

void TestDeploymentEditors::accountProblems_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem"); // part of the one problem found; empty for none

    QTest::newRow("complete") << u"host"_s << u"smtp.example.net"_s << QString();
    // Two spaces count as not filled in, so the check has to look at the trimmed host.
    QTest::newRow("no host") << u"host"_s << u"  "_s << u"请填写服务器地址"_s;
    QTest::newRow("space in host") << u"host"_s << u"smtp example"_s << u"空格"_s;
    QTest::newRow("no password") << u"password"_s << QString() << u"请填写授权码"_s;
    // The expected message gives the position of the offending character, counted from 1.
    QTest::newRow("Chinese password") << u"password"_s << u"授权码"_s << u"授权码：文字的第 1"_s;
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
    // The pointers and the names below run in parallel. A row for another field needs an entry at
    // the same place in both, because indexOf gives -1 for an unknown name and that is no valid
    // index.
    QString MailAccount::*const fields[] = {&MailAccount::host, &MailAccount::password,
                                            &MailAccount::senderAddress,
                                            &MailAccount::recipientAddress, &MailAccount::caFile};
    const QStringList names{u"host"_s, u"password"_s, u"senderAddress"_s, u"recipientAddress"_s,
                            u"caFile"_s};
    // The subscript binds before ".*": the row's name picks a member pointer, which is then
    // applied to the account.
    account.*fields[names.indexOf(field)] = value;

    QTemporaryDir dir;
    const QStringList problems = mailAccountProblems(account, dir.path());
    if (problem.isEmpty()) {
        QCOMPARE(problems, QStringList());
        return;
    }
    // The other fields are valid, so one problem means that the changed field was reported once
    // and set off nothing else.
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
    // A copy: the editor's own lists stay as opened until save is given the changed ones. Index 0
    // is the model list and index 3 the duty list, as the readers further down confirm.
    PickListContent lists = editor.lists();
    QCOMPARE(lists.lists[0], (QStringList{u"甲型"_s, u"乙型"_s}));
    QCOMPARE(lists.provinceNames(), (QStringList{u"北京市"_s, u"河北省"_s}));

    lists.lists[0] << u"丙型 新品"_s;
    lists.lists[3].removeOne(u"经理"_s);
    lists.provinces[0].cities = {u"东城区"_s, u"西城区"_s}; // had no child
    lists.provinces[1].province = u"河北"_s;                // renamed, cities kept
    // The edits above address provinces by their place in the file, 0 for 北京市 and 1 for 河北省.
    // Prepending earlier would shift both by one.
    lists.provinces.prepend({u"天津市"_s, {u"和平区"_s}});
    lists.provinces.append({u"山西省"_s, {}}); // no cities: no child
    QVERIFY(editor.isModified(editor.account(), lists));
    QCOMPARE(editor.save(editor.account(), lists, {}), QStringList());
    // A successful save becomes the new point of comparison, so the same lists no longer count as
    // a change.
    QVERIFY(!editor.isModified(editor.account(), lists));

    // In GB2312 still, exactly: the declaration as it was, and every byte a GB2312 character.
    const QByteArray bytes = fileBytes(path);
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    const QString text = decodeXml(bytes).text;
    QCOMPARE(charset::encodeGb2312(text), std::optional<QByteArray>(bytes));
    // The comment and the untouched lists as they were; the new children named as the file's.
    QVERIFY(text.contains(u"<!-- 样品申请的下拉列表 -->"_s));
    for (const QString& unchanged : {u"<CBB_PERSON items=\"国有企业|民营企业\" />"_s,
                                     u"<CBB_PURPOSE items=\"研发|量产\" />"_s}) {
        // Looked for in the fixture as well, so that a changed fixture fails here and is not
        // mistaken for a fault in saving.
        QVERIFY(before.contains(unchanged));
        QVERIFY2(text.contains(unchanged), qPrintable(text));
    }
    // This fixture calls its province elements CITY, so the added one must be called CITY too.
    QVERIFY2(text.contains(u"<CITY parentText=\"天津市\" items=\"和平区\" />"_s), qPrintable(text));
    QVERIFY(!text.contains(u"河北省"_s));
    // The province's name does occur in the region's own items. Followed by a quote and items, it
    // could only be the parentText of a child, which a province without cities must not get.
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
    QVERIFY(!cities.contains(u"山西省"_s));
    QCOMPARE(readBack(path), lists);
}

void TestDeploymentEditors::listsWithCharactersTheEncodingLacksAreWrittenInUtf8() {
    QTemporaryDir dir;
    QVERIFY(makeDeployment(dir.path(), u"settings/encodings/gb2312.xml"_s));
    DeploymentEditor editor;
    editor.open(dir.path());
    PickListContent lists = editor.lists();
    // The first character is U+20BB7, which GB2312 lacks, so the save has to change the encoding,
    // correct the declaration and tell the maker in one note.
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
    // " 甲型 ||乙型|甲型|" splits into five pieces. Trimming, dropping the two empty ones and the repeat
    // leaves 甲型 and 乙型. The child's "北京市 " still finds its province because both names are
    // trimmed.
    QVERIFY(editor.listsNeedCleaning());
    const PickListContent lists = editor.lists();
    QCOMPARE(lists.lists[0], (QStringList{u"甲型"_s, u"乙型"_s}));
    QCOMPARE(lists.lists[3], QStringList()); // CBB_DUTY is missing
    QCOMPARE(lists.provinces,
             (QList<ProvinceCities>{{u"北京市"_s, {u"东城区"_s}}, {u"河北省"_s, {}}}));

    // An empty list cannot be saved: the window would show one blank entry.
    const QString refusal = [&] {
        // Turns the error into text that can be compared. If save raised nothing, the text is
        // empty and the check below fails.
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
    // The folder has no mail.ini. The account is handed back unchanged, so the lists can be saved
    // without it.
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

    PickListContent withdrawn = original;
    withdrawn.lists[0] << u"撤回的型号"_s;
    {
        ReadOnlyFolder locked(folder);
        // A privileged user, for example, can write despite the folder's permissions. The save
        // would then succeed and there would be no failure to test.
        if (!locked.refusesWrites())
            QSKIP("this machine lets the test write into a read-only folder");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, editor.save(editor.account(), withdrawn, {}));
    }
    // The maker takes the entry back and changes another list: only that change is written.
    PickListContent next = original;
    next.lists[1] << u"外资企业"_s;
    editor.save(editor.account(), next, {});
    // The first list is back to what was opened. Had the failed save left 撤回的型号 in the editor's
    // document, it would reach the file now and this comparison would show it.
    QCOMPARE(readBack(folder + u"/config.xml"_s), next);
}

void TestDeploymentEditors::entryRules_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem"); // part of it; empty when the entry may join

    QTest::newRow("plain") << u"SRX-R101 贴片电阻"_s << QString();
    QTest::newRow("spaces at the ends are dropped") << u"  乙型 "_s << QString();
    QTest::newRow("empty") << QString() << u"不能为空"_s;
    // U+3000, the full-width space common in Chinese input, counts as blank too.
    QTest::newRow("blank") << u" \u3000 "_s << u"不能为空"_s;
    QTest::newRow("separator") << u"甲|乙"_s << u"“|”"_s;
    QTest::newRow("tab") << u"甲\t乙"_s << u"控制字符"_s;
    QTest::newRow("line break") << u"甲\n乙"_s << u"控制字符"_s;
    // The entry is compared after trimming, so the trailing space does not hide the repeat.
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

    // Builds the complete message, since these rows compare the whole list of problems and not a
    // part of each text.
    const auto repeated = [](const QString& entry) {
        return u"“申请型号”列表：列表里已经有“%1”。"_s.arg(entry);
    };
    QTest::newRow("every entry fine")
        << QStringList{u"甲型"_s, u"乙型"_s} << QStringList() << QStringList{u"甲型"_s, u"乙型"_s};
    QTest::newRow("a repeat: both told") << QStringList{u"甲型"_s, u"乙型"_s, u"甲型"_s}
                                         << QStringList{repeated(u"甲型"_s), repeated(u"甲型"_s)}
                                         << QStringList{u"甲型"_s, u"乙型"_s};
    // An entry's trimmed text is looked up among the others as they are written. " 甲型 " becomes 甲型
    // and meets the second entry; that one meets only the spaced form, which differs.
    QTest::newRow("a repeat with spaces: told where the spaces are")
        << QStringList{u" 甲型 "_s, u"甲型"_s} << QStringList{repeated(u"甲型"_s)}
        << QStringList{u"甲型"_s};
    // Trimmed, each is 甲型, but neither is written that way, so no repeat is told. Cleaning trims
    // both first and keeps one.
    QTest::newRow("the same spaces twice")
        << QStringList{u" 甲型"_s, u" 甲型"_s} << QStringList() << QStringList{u"甲型"_s};
    QTest::newRow("empties and a separator")
        << QStringList{QString(), u"甲型"_s, u" "_s, u"甲|乙"_s}
        << QStringList{u"“申请型号”列表：选项不能为空。"_s, u"“申请型号”列表：选项不能为空。"_s,
                       u"“申请型号”列表：选项“甲|乙”里不能有“|”：config.xml 用它分隔各个选项。"_s}
        << QStringList{u"甲型"_s};
    const QString long_ = u"长"_s.repeated(100000);
    // The second value differs from the others in its last character alone, after 100,000 equal
    // ones, so comparing just a beginning would wrongly merge it.
    QTest::newRow("over-long values")
        << QStringList{long_, long_ + u'!', long_} << QStringList{repeated(long_), repeated(long_)}
        << QStringList{long_, long_ + u'!'};

    QStringList many;
    for (int n = 0; n < 30000; ++n)
        many << u"型号 %1"_s.arg(n);
    // Copied before the three faulty entries join, so it is the expected result of cleaning. The
    // size matters: comparing each entry with every other would take about 450 million
    // comparisons.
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
    // Every other list has an entry, because an empty one is a problem of its own and would add to
    // the expected messages.
    content.lists = {entries, {u"国有企业"_s}, {u"研发"_s}, {u"工程师"_s}};
    content.provinces = {{u"北京市"_s, {u"东城区"_s}}};
    QCOMPARE(pickListContentProblems(content), problems);
    QCOMPARE(cleanedEntries(entries), cleaned);
    // Removed all but the first, as selected in the window.
    PickListModel model;
    model.setEntries(cleaned);
    QList<int> rows;
    for (int row = 1; row < model.rowCount(); ++row)
        rows << row;
    model.remove(rows);
    QCOMPARE(model.entries(), cleaned.mid(0, 1));

    // The cleaned list pasted into itself, with one more: only that one goes in.
    const PastedEntries pasted = pastedEntries(cleaned.join(u'\n') + u"\n新型"_s, cleaned);
    QCOMPARE(pasted.entries, QStringList{u"新型"_s});
    // Each line that came from the list counts as one repeat, 30,000 of them in the largest row.
    QCOMPARE(pasted.repeated, int(cleaned.size()));
}

void TestDeploymentEditors::paste_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("repeated");
    QTest::addColumn<QString>("problem");

    // Blank lines and the final line end are skipped without being counted as repeats.
    QTest::newRow("a spreadsheet column")
        << u"丙型\r\n 丁型 \r\n\r\n戊型\r\n"_s << QStringList{u"丙型"_s, u"丁型"_s, u"戊型"_s} << 0
        << QString();
    // 甲型 is already in the model and makes the one repeat; the empty piece between the two bars is
    // not counted.
    QTest::newRow("items copied from config.xml")
        << u"甲型|丙型||丁型"_s << QStringList{u"丙型"_s, u"丁型"_s} << 1 << QString();
    QTest::newRow("repeats within the paste")
        << u"丙型\n丙型\n"_s << QStringList{u"丙型"_s} << 1 << QString();
    // A tab means a second column, and the paste is refused as a whole: 丙型 from the sound first
    // line is not added either.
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
    // The empty case needs its own test, because every text contains the empty text and an
    // unexpected problem would pass.
    QVERIFY2(problem.isEmpty() ? pasted.problem.isEmpty() : pasted.problem.contains(problem),
             qPrintable(pasted.problem));
    QCOMPARE(model.entries(), QStringList{u"甲型"_s} + entries);
}

void TestDeploymentEditors::modelEditing() {
    PickListModel model;
    model.setEntries({u"北京市"_s, u"河北省"_s, u"山西省"_s},
                     {{u"东城区"_s}, {u"石家庄市"_s}, {u"太原市"_s}});
    // Connected after setEntries, so the counts below cover the edits alone.
    QSignalSpy edited(&model, &PickListModel::edited);
    QSignalSpy refused(&model, &PickListModel::refused);

    // A province moves with its cities.
    QVERIFY(model.move(0, 1));
    // The second argument is an offset. After the first move the order is 北京市 behind 河北省, with 山西省
    // in row 2; minus two takes that row to the top. An offset leading out of the list is refused.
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
    // Both numbers refer to the rows before the removal: 山西省 and 北京市 go. Removing row 0 and then
    // row 2 of what is left would take 天津市 instead.
    model.remove({0, 2});
    QCOMPARE(model.entries(), (QStringList{u"河北"_s, u"天津市"_s}));
    QCOMPARE(model.children(0), QStringList{u"石家庄市"_s});
    // Two moves, one accepted edit, one addition and one removal. The refused attempts must not
    // report a change.
    QCOMPARE(edited.size(), 5);
}

void TestDeploymentEditors::folderFromTheExamples() {
    QTemporaryDir dir;
    // Neither "new" nor "deployment" exists yet, so the parent folder has to be created as well.
    const QString folder = dir.filePath(u"new/deployment"_s);
    createDeploymentFromExamples(folder, examplesDir());
    for (const QString& name : {u"config.xml"_s, u"mail.ini"_s}) {
        // The examples are Qt resources, and a file copied out of resources is read-only until its
        // permissions are changed; the maker could not save into it.
        QVERIFY(QFileInfo(folder + u'/' + name).isWritable());
    }
    QCOMPARE(fileBytes(folder + u"/config.xml"_s),
             fileBytes(sourceFile(u"resources/config.xml"_s)));

    DeploymentEditor editor;
    editor.open(folder);
    QVERIFY(editor.hasLists());
    QCOMPARE(editor.accountProblem(), QString());
    QCOMPARE(editor.account().userName, u"user@example.com"_s);

    // Never over the maker's own files.
    QVERIFY(writeBytes(folder + u"/mail.ini"_s, "mine"));
    try {
        createDeploymentFromExamples(folder, examplesDir());
        QFAIL("a folder with a deployment was made again");
    } catch (const std::runtime_error& error) {
        QVERIFY(QString::fromUtf8(error.what()).contains(u"已经有 config.xml"_s));
    }
    QCOMPARE(fileBytes(folder + u"/mail.ini"_s), QByteArray("mine"));
}

// Starts a QCoreApplication without a GUI, so a test that needs a widget cannot join this program.
QTEST_GUILESS_MAIN(TestDeploymentEditors)
#include "tst_deploymenteditors.moc"
