/*
 * Runs the collect program as a separate process on mails, mailboxes, folders and archives, then
 * checks its exit status, its words on the error stream and the files it leaves. The exit status
 * is 0 when the tables stand, warnings included, 1 when an input or the archive failed, and 2 when
 * the command was refused before reading. Inputs are written to one temporary folder that lasts
 * for the whole test program, so the tests keep apart by file name. Tables are read back through
 * readTable and compared with rows that the project's own library computes from the same requests.
 */
#include "HostProgram.h"
#include "MailSink.h"
#include "mail/ComposeMessage.h"
#include "mail/SendMail.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestWork.h"
#include "maker/collect/CollectFixture.h"
#include "maker/collect/RequestCollector.h"
#include "maker/collect/RequestTable.h"
#include "support/MailTestAccount.h"
#include "support/ReadOnlyFolder.h"
#include "support/ToolRun.h"
#include "support/UnderWine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// What a test looks at after a run: the exit status, -1 until a run fills it in, and the error
// stream as text. Standard output is not kept here.
struct CollectRun {
    int exitCode = -1;
    QString errorOutput;
};

// A test that needs standard output or the untouched bytes has to call runTool itself, as
// terminalShowsControlCharacters does.
CollectRun runCollect(const QStringList& arguments) {
    const ToolRun run = runTool(QStringLiteral(COLLECT_PROGRAM), arguments);
    // Built for Windows, the tool ends its lines as Windows does.
    return {run.exitCode, QString::fromUtf8(run.err).remove(u'\r')};
}

// A workbook written by a program that is not ours (openpyxl), or ours saved again by one.
bool saveWithOpenpyxl(const QString& path, bool reopen) {
    QStringList arguments{QStringLiteral(TEST_SOURCE_DIR "/tools/save_with_openpyxl.py")};
    // With --reopen the path must already hold a workbook; without it the script makes one there.
    if (reopen)
        arguments << u"--reopen"_s;
    return HostProgram::run(python, arguments << path, 120'000);
}

} // namespace

// Qt Test calls a slot's _data function once before the first of its rows, so files made there are
// shared by the rows, and a row that changes one changes it for the rows after it.
class TestCollect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failure in initTestCase makes Qt Test skip the remaining tests, so none of them works with
    // paths in a folder that was not made.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void badInputsStillWriteWhatWasRead_data();
    void badInputsStillWriteWhatWasRead();
    void deliveredThroughServerToCsvAndXlsx();
    void warningsLeaveTheTablesWritten();
    void aRunWithNothingNewLeavesTheTablesAlone();
    void terminalShowsControlCharacters_data();
    void terminalShowsControlCharacters();
    void outputNeverOverwritesAnInput_data();
    void outputNeverOverwritesAnInput();
    void outputNeverOverwritesTheArchive_data();
    void outputNeverOverwritesTheArchive();
    void nothingIsReadIntoAnArchiveThatCannotBeWritten();
    void usageErrors_data();
    void usageErrors();

private:
    // Only joins the name to the folder; nothing is created, which is why a path never written can
    // stand for a missing file.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Shared by all the tests and removed with the test object. A new test needs file names of its
    // own here, and must not write t.csv, whose absence usageErrors checks.
    QTemporaryDir m_dir;
};

// Pairs each unusable input with words that the tool's line about it must hold. Inputs that need a
// FIFO, a device or /proc exist only where the platform has them.
void TestCollect::badInputsStillWriteWhatWasRead_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("problem");

    QFile mbox(fixtures + u"/thunderbird.mbox"_s);
    QVERIFY(mbox.open(QIODevice::ReadOnly));
    const QByteArray whole = mbox.readAll();
    // The last 200 bytes are cut off, so the mailbox stops short of its proper end while the mails
    // before the cut stay whole.
    QVERIFY(writeFile(path(u"truncated.mbox"_s), whole.left(whole.size() - 200)));
    QVERIFY(writeFile(path(u"photo.eml"_s), QByteArray(300, '\x89') + "PNG\0\0\0"));
    QVERIFY(QDir().mkpath(path(u"empty-folder"_s)));
#ifndef _WIN32
    // Permissions do not stop root; the process's own memory cannot be read from its start.
    // (Windows has no such file, and QFile::link makes a shortcut there.)
    QVERIFY(QFile::link(u"/proc/self/mem"_s, path(u"unreadable.eml"_s)));
#endif

    QTest::newRow("truncated mbox") << path(u"truncated.mbox"_s) << u"可能被截断"_s;
    QTest::newRow("not a mail") << path(u"photo.eml"_s) << u"不是邮件"_s;
    QTest::newRow("empty folder") << path(u"empty-folder"_s) << u"文件夹中没有邮件"_s;
#ifndef _WIN32
    QTest::newRow("unreadable file") << path(u"unreadable.eml"_s) << u"无法读取"_s;
#endif
    QTest::newRow("missing file") << path(u"missing.eml"_s) << u"找不到"_s;

    // The 100,000 letters go in front of the real charset name, making one huge unknown name. A
    // message quoting it in full would break the limit of 300 characters a line that the test
    // sets.
    QByteArray hugeCharset = requestMail(filledIn(), QDateTime::currentDateTime());
    hugeCharset.replace("charset=", "charset=" + QByteArray(100000, 'x'));
    QVERIFY(writeFile(path(u"charset.eml"_s), hugeCharset));
    QTest::newRow("charset name of 100,000 characters") << path(u"charset.eml"_s) << u"无法识别"_s;

    // Opening a FIFO waits for a writer that never comes; /dev/zero never ends.
#ifdef Q_OS_UNIX
    QVERIFY(::mkfifo(QFile::encodeName(path(u"pipe.eml"_s)).constData(), 0600) == 0);
    // Links are tried beside the FIFO itself because the kind of file that matters is the
    // target's: the name and the link look like an ordinary mail.
    QVERIFY(QFile::link(path(u"pipe.eml"_s), path(u"pipe-link.eml"_s)));
    QVERIFY(QFile::link(u"/dev/zero"_s, path(u"zero.eml"_s)));
    QVERIFY(QDir().mkpath(path(u"pipe-folder"_s)));
    // Here the FIFO is met while the folder is searched, not named on the command line. The tool's
    // line may name the file inside, since a path in the folder still starts with the folder's
    // path.
    QVERIFY(QFile::link(path(u"pipe.eml"_s), path(u"pipe-folder/mbox"_s)));
    QTest::newRow("FIFO") << path(u"pipe.eml"_s) << u"不是普通文件"_s;
    QTest::newRow("link to a FIFO") << path(u"pipe-link.eml"_s) << u"不是普通文件"_s;
    QTest::newRow("link to an endless device") << path(u"zero.eml"_s) << u"不是普通文件"_s;
    QTest::newRow("folder holding a link to a FIFO") << path(u"pipe-folder"_s) << u"不是普通文件"_s;
#endif
}

// Passes a good mail and then the bad input in one run: the status must report the failure, and
// the table must still hold the good mail's request.
void TestCollect::badInputsStillWriteWhatWasRead() {
    QFETCH(QString, input);
    QFETCH(QString, problem);

    const QString good = path(u"good.eml"_s);
    QVERIFY(writeFile(good, requestMail(filledIn(), QDateTime::currentDateTime())));
    // Named after the data row, so that a table left by one row cannot pass for the output of the
    // next.
    const QString csv = path(QString::fromLatin1(QTest::currentDataTag()) + u".csv"_s);

    const CollectRun run = runCollect({u"--csv"_s, csv, good, input});
    QCOMPARE(run.exitCode, 1);
    // The line names the input (or the file in it) and says why, and is of a readable length.
    const QStringList lines = run.errorOutput.split(u'\n');
    // Path, full-width colon and reason must stand in the same line; found in separate lines they
    // would not tell which input has which problem.
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [&](const QString& line) {
                             return line.startsWith(QDir::toNativeSeparators(input)) &&
                                    line.contains(u"："_s) && line.contains(problem);
                         }),
             qPrintable(run.errorOutput));
    for (const QString& line : lines)
        QVERIFY2(line.size() < 300, qPrintable(line.left(300)));
    // Column 10 is the company's name, counted from 0 in requestTableHeadings. The heading row is
    // collected too, which does no harm, as the check only asks whether the sent company is among
    // the values.
    QStringList companies;
    for (const QJsonValue& row : readTable(csv).value(u"rows").toArray())
        companies << strings(row).at(10);
    QVERIFY2(companies.contains(filledIn().edt_Company), qPrintable(companies.join(u", "_s)));
}

// A request sent by the program's own delivery to a real SMTP server, kept as .eml by the sink
// beside the check tool's test mail, collected into both kinds of table and read back by readers
// that are not ours.
void TestCollect::deliveredThroughServerToCsvAndXlsx() {
    MailSink sink;
    QVERIFY2(sink.start(path(u"outbox"_s), {}), qPrintable(sink.errorText()));
    RequestTexts texts = filledIn();
    // The two memos end differently on purpose: this one with a single line break, the next with
    // two. The comma, the quotes and the inner break also force the CSV writer to quote the cell.
    texts.mmo_Brief = u"第一行\r\n第二行, 带逗号和\"引号\"\r\n"_s;
    texts.mmo_OtherInfo = u"请尽快寄出\r\n\r\n"_s;
    const MailTestAccount account;
    // The same request is sent twice, first marked as a test and then unmarked. Only the mark
    // tells the two apart, so a collector that ignored it would produce two rows.
    OutgoingMail test = composeRequestMail(texts);
    test.markedAsTest = true;
    QVERIFY(SendMail(account.settings(sink.port()), test, [](const QString&) {}));
    QVERIFY(
        SendMail(account.settings(sink.port()), composeRequestMail(texts), [](const QString&) {}));
    QCOMPARE(sink.receivedFiles().size(), 2);

    const CollectRun run = runCollect({u"--csv"_s, path(u"requests.csv"_s), u"--xlsx"_s,
                                       path(u"requests.xlsx"_s), path(u"outbox"_s)});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    // The pattern ends in a line feed, so nothing may follow on that line; it matches on Windows
    // only because runCollect removes the carriage returns.
    QVERIFY2(
        run.errorOutput.contains(u"读取 2 封邮件：1 份申请，1 封是检查工具的测试邮件，已跳过\n"_s),
        qPrintable(run.errorOutput));

    // Reads the same folder inside the test's process. The result is first compared with the texts
    // that were sent, then turned into the row expected in both tables, so the tables are checked
    // against a reading already proved right.
    RequestCollector collector;
    collector.addPath(path(u"outbox"_s));
    QCOMPARE(collector.testMailCount(), 1);
    const std::vector<ReceivedRequest> rows = collector.rows();
    QCOMPARE(rows.size(), std::size_t(1));
    const ReceivedRequest& request = rows.front();
    QVERIFY2(request.texts == texts, qPrintable(differences(request.texts, texts)));
    QCOMPARE(request.replyAddress, texts.edt_EMail);
    QStringList expectedRow = requestTableRow(request);
    QCOMPARE(expectedRow.at(0).size(), 19); // "yyyy-MM-dd HH:mm:ss"
    QCOMPARE(expectedRow.at(columnOf(u"回复地址"_s)), texts.edt_EMail);
    // One final break of a memo is left out, inner ones stay.
    QCOMPARE(expectedRow.at(columnOf(u"项目简介"_s)), u"第一行\r\n第二行, 带逗号和\"引号\""_s);
    QCOMPARE(expectedRow.at(columnOf(u"备注信息"_s)), u"请尽快寄出\r\n"_s);

    // As the tables of earlier runs have them: a later run adds its rows to such a table only
    // where its heading row is this one (isRequestTable).
    QCOMPARE(
        requestTableHeadings(),
        (QStringList{
            u"发送时间"_s,         u"回复地址"_s,       u"样品型号"_s,       u"备注内容"_s,
            u"申请数量"_s,         u"用途"_s,           u"项目名称"_s,       u"项目简介"_s,
            u"项目时间（个月）"_s, u"预计用量"_s,       u"企业名称"_s,       u"主营业务"_s,
            u"企业性质"_s,         u"所属地区（省）"_s, u"所属地区（市）"_s, u"所属地区（区县）"_s,
            u"企业地址"_s,         u"企业座机"_s,       u"企业邮箱"_s,       u"企业网址"_s,
            u"申请人"_s,           u"职务"_s,           u"手机号码"_s,       u"邮箱"_s,
            u"收货地址"_s,         u"备注信息"_s,       u"申请编号"_s,       u"状态"_s,
            u"负责人"_s,           u"首次联系"_s,       u"快递公司"_s,       u"快递单号"_s,
            u"下次跟进"_s,         u"最后备注"_s}));

    // The byte order mark lets spreadsheet programs recognise the CSV as UTF-8; without it Chinese
    // text may be shown in another encoding.
    const QJsonObject csv = readTable(path(u"requests.csv"_s));
    QVERIFY(csv.value(u"bom").toBool());
    QVERIFY(csv.value(u"crlf").toBool());
    const QJsonArray csvRows = csv.value(u"rows").toArray();
    // The heading row and one request; the test mail has no row.
    QCOMPARE(csvRows.size(), 2);
    QCOMPARE(strings(csvRows.at(0)), requestTableHeadings());
    QCOMPARE(strings(csvRows.at(1)), expectedRow);

    const QJsonObject xlsx = readTable(path(u"requests.xlsx"_s));
    // A2 is the top left cell of the part that scrolls, so row 1 with the headings stays in view.
    QCOMPARE(xlsx.value(u"frozen").toString(), u"A2"_s);
    // The count, the months and the amount are numbers; every other cell, phones too, is text.
    QCOMPARE(xlsx.value(u"types").toArray(), (QJsonArray{u"n"_s, u"s"_s}));
    // "@" is the spreadsheet format for text and General the default one. Text cells keep a phone
    // number's leading zeros and all its digits.
    QCOMPARE(xlsx.value(u"formats").toArray(), (QJsonArray{u"@"_s, u"General"_s}));
    QCOMPARE(numberColumns(xlsx),
             (QStringList{u"申请数量"_s, u"项目时间（个月）"_s, u"预计用量"_s}));
    const QJsonArray xlsxRows = xlsx.value(u"rows").toArray();
    QCOMPARE(xlsxRows.size(), 2);
    QCOMPARE(strings(xlsxRows.at(0)), requestTableHeadings());
    // replaceInStrings changes expectedRow itself: a workbook cell breaks lines with a line feed
    // alone. The CSV comparison therefore has to come before this line, and the loop below works
    // on the changed row.
    QCOMPARE(strings(xlsxRows.at(1)), expectedRow.replaceInStrings(u"\r\n"_s, u"\n"_s));
    // A cell of several lines wraps, so that a spreadsheet shows its lines; no other cell does.
    QJsonArray wrapped;
    // Collects [row, column] pairs counted from 0, with the request in row 1. The brief is column
    // 7 and the other information column 25, giving [1,7] and [1,25].
    for (qsizetype column = 0; column < expectedRow.size(); ++column) {
        if (expectedRow.at(column).contains(u'\n'))
            wrapped.append(QJsonArray{1, int(column)});
    }
    // Makes sure that the expectation itself is not empty, since two empty lists would also
    // compare equal.
    QCOMPARE(wrapped.size(), 2);
    QCOMPARE(xlsx.value(u"wrapped").toArray(), wrapped);
}

// What the maker should look at, and did not stop a table from being written, is a warning:
// the tables are reported written and the run succeeds.
// A mail's own words in the tool's notes (its charset's name, its Message-ID) reach the terminal
// with every control character visible: an ESC sequence there once cleared the screen and wrote
// the clipboard (OSC 52).
void TestCollect::terminalShowsControlCharacters_data() {
    QTest::addColumn<bool>("archived");
    QTest::newRow("mail files alone") << false;
    QTest::newRow("through the archive") << true;
}

// Sends three mails through the tool: one with control characters in its charset's name, and two
// that share a Message-ID but differ in company, so that the tool has cause to quote that ID. The
// notes must show the characters as visible signs.
void TestCollect::terminalShowsControlCharacters() {
    QFETCH(bool, archived);
    const QString folder = path(u"escapes-%1"_s.arg(archived));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray clipboard = "\x1b]52;c;ZWNobyBoaQ==\x07";
    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, the 2 would become part of \x9b.
    const QByteArray clear = "\x1b[2J\x1b\x9b"
                             "2J";
    const QDateTime sent(QDate(2024, 5, 14), QTime(10, 30), Qt::UTC);
    QByteArray badCharset = requestMail(filledIn(), sent);
    const qsizetype charset = badCharset.indexOf("charset=");
    QVERIFY(charset > 0);
    // Replaces everything from "charset=" to the end of that header line. The new value is quoted,
    // so that the semicolons inside it do not end the parameter.
    badCharset.replace(charset, badCharset.indexOf("\r\n", charset) - charset,
                       "charset=\"" + clipboard + "\x1b[2J\"");
    QVERIFY(writeFile(folder + u"/charset.eml"_s, badCharset));
    RequestTexts other = filledIn();
    other.edt_Company = u"冒名公司"_s;
    for (const auto& [name, texts] :
         {std::pair{u"/first.eml"_s, filledIn()}, std::pair{u"/second.eml"_s, other}}) {
        QByteArray mail = requestMail(texts, sent);
        const qsizetype start = mail.indexOf("Message-ID: <");
        // The + 1 takes the closing bracket into the replaced range, because the new text brings
        // its own.
        mail.replace(start, mail.indexOf('>', start) + 1 - start,
                     "Message-ID: <" + clipboard + clear + "@example.com>");
        QVERIFY(writeFile(folder + name, mail));
    }

    QStringList arguments{u"--csv"_s, path(u"escapes-%1.csv"_s.arg(archived)), folder};
    if (archived)
        arguments << u"--archive"_s << path(u"escapes-%1.sqlite"_s.arg(archived));
    // Calls runTool directly, as both streams have to be searched for raw control bytes.
    const ToolRun run = runTool(QStringLiteral(COLLECT_PROGRAM), arguments);
    QCOMPARE(run.exitCode, 1); // the mail in an unknown charset
    const QString err = QString::fromUtf8(run.err);
    for (const char control : {'\x1b', '\x07'})
        QVERIFY2(!run.err.contains(control) && !run.out.contains(control), qPrintable(err));
    // Looked for in the decoded text, not in the bytes as above: 0x9b also occurs inside the UTF-8
    // form of ordinary characters, so a byte search could fail on harmless Chinese text.
    QVERIFY2(!err.contains(QChar(0x9b)), qPrintable(err));
    // ESC and BEL are shown by their Unicode control pictures. U+009B has no such picture and
    // appears as \x9b in the line checked next.
    QVERIFY2(err.contains(u"字符集 ␛]52;c;ZWNobyBoaQ==␇␛[2J 无法识别"_s), qPrintable(err));
    QVERIFY2(err.contains(u"␛]52;c;ZWNobyBoaQ==␇"_s + u"␛[2J␛\\x9b2J@example.com"_s),
             qPrintable(err));
}

// Collects three odd but readable mails. Two must be warned about by name and field, the third
// must pass without a word, and all three must reach the tables.
void TestCollect::warningsLeaveTheTablesWritten() {
    const QString folder = path(u"warned"_s);
    QVERIFY(QDir().mkpath(folder));
    RequestTexts inBrief = filledIn();
    inBrief.mmo_Brief = composeRequestBody(earlierRequest());
    RequestTexts control = filledIn();
    control.edt_Company = u"控制字符公司"_s;
    control.mmo_OtherInfo = u"a\x01b"_s;
    const QDateTime sent = QDateTime::currentDateTime();
    // The sending times lie one second apart, which fixes the order of the rows checked below:
    // table, earlier, control. The file names sort the other way round.
    QVERIFY(writeFile(folder + u"/table.eml"_s, requestMail(pastedTable(), sent)));
    QVERIFY(writeFile(folder + u"/earlier.eml"_s, requestMail(inBrief, sent.addSecs(1))));
    QVERIFY(writeFile(folder + u"/control.eml"_s, requestMail(control, sent.addSecs(2))));

    const QString csv = path(u"warned.csv"_s);
    const QString xlsx = path(u"warned.xlsx"_s);
    const CollectRun run = runCollect({u"--csv"_s, csv, u"--xlsx"_s, xlsx, folder});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    const QStringList lines = run.errorOutput.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& written : {csv, xlsx})
        QVERIFY2(lines.contains(u"已写入 "_s + QDir::toNativeSeparators(written)),
                 qPrintable(run.errorOutput));
    // True when a single line starts with the warning sign and this mail's path and also holds the
    // given words, so a warning about another mail does not count.
    const auto warned = [&](const QString& mail, const QString& about) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(u"⚠ "_s + QDir::toNativeSeparators(folder + mail)) &&
                   line.contains(about);
        });
    };
    QVERIFY2(warned(u"/earlier.eml"_s, u"“项目简介”"_s), qPrintable(run.errorOutput));
    QVERIFY2(warned(u"/control.eml"_s, u"控制字符"_s), qPrintable(run.errorOutput));
    // A table pasted into the brief is ordinary input: the mail must not be mentioned at all.
    QVERIFY2(!run.errorOutput.contains(u"table.eml"_s), qPrintable(run.errorOutput));

    const QJsonArray rows = readTable(csv).value(u"rows").toArray();
    QCOMPARE(rows.size(), 4);
    const QStringList first = strings(rows.at(1));
    // The pasted table has to stay within its own cell, and the columns after it must keep their
    // values; tabs or breaks taken for separators would shift them.
    QCOMPARE(first.at(columnOf(u"项目简介"_s)), pastedTable().mmo_Brief);
    QCOMPARE(first.at(columnOf(u"项目时间（个月）"_s)), u"12"_s);
    QCOMPARE(first.at(columnOf(u"预计用量"_s)), u"5000"_s);
    // Only the texts are set, so only columns made from them can be compared. Going through
    // requestTableRow applies the same treatment of a final line break as the tool's row had.
    ReceivedRequest expected;
    expected.texts = inBrief;
    QCOMPARE(strings(rows.at(2)).at(columnOf(u"项目简介"_s)),
             requestTableRow(expected).at(columnOf(u"项目简介"_s)));
}

// A run that finds nothing new says so and leaves each table's file as it was, neither written
// again nor replaced; the maker's work on a request in the desk is a change its table shows.
void TestCollect::aRunWithNothingNewLeavesTheTablesAlone() {
    // Three runs with the same arguments: the first writes the tables, the second must leave them
    // alone, and the third must write them again because the archive changed in between.
    const QString mail = path(u"unchanged.eml"_s);
    QVERIFY(writeFile(mail, requestMail(filledIn(), QDateTime::currentDateTime())));
    const QString archive = path(u"unchanged.sqlite"_s);
    const QString csv = path(u"unchanged.csv"_s), xlsx = path(u"unchanged.xlsx"_s);
    const QStringList arguments{u"--archive"_s, archive, u"--csv"_s, csv, u"--xlsx"_s, xlsx, mail};
    CollectRun run = runCollect(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    // Bytes and times are both kept: writing the same content again would leave the bytes equal
    // and show only in the time.
    const QByteArray csvBytes = fileBytes(csv), xlsxBytes = fileBytes(xlsx);
    const QDateTime csvTime = QFileInfo(csv).lastModified(),
                    xlsxTime = QFileInfo(xlsx).lastModified();
    QTest::qWait(20); // a rewrite would show in the files' times

    run = runCollect(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    for (const QString& table : {csv, xlsx})
        QVERIFY2(
            run.errorOutput.contains(u"%1 已是最新，未重写"_s.arg(QDir::toNativeSeparators(table))),
            qPrintable(run.errorOutput));
    QVERIFY2(!run.errorOutput.contains(u"已写入"_s), qPrintable(run.errorOutput));
    QVERIFY2(run.errorOutput.contains(u"档案中共有 1 份申请，本次新增 0 份"_s),
             qPrintable(run.errorOutput));
    QCOMPARE(fileBytes(csv), csvBytes);
    QCOMPARE(fileBytes(xlsx), xlsxBytes);
    QCOMPARE(QFileInfo(csv).lastModified(), csvTime);
    QCOMPARE(QFileInfo(xlsx).lastModified(), xlsxTime);

    {
        // The block closes the archive before the next run, so that the tool does not meet a
        // database still held open here.
        RequestArchive held;
        QCOMPARE(held.open(archive), QString());
        const ReceivedRequest request = held.requests().front();
        QVERIFY(RequestWork(held)
                    .setOwner({{request.id, request.progress.version}}, u"李娜"_s, u"李娜"_s,
                              QDateTime::currentDateTimeUtc())
                    .ok());
    }
    // The mail is the same as before, so the owner set in the archive is the only reason for a new
    // table.
    run = runCollect(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    for (const QString& table : {csv, xlsx}) {
        QVERIFY2(run.errorOutput.contains(u"已写入 "_s + QDir::toNativeSeparators(table)),
                 qPrintable(run.errorOutput));
        QCOMPARE(strings(readTable(table).value(u"rows").toArray().at(1)).at(columnOf(u"负责人"_s)),
                 u"李娜"_s);
    }
}

// Swapped or mistyped arguments must not cost the maker a mailbox or a workbook: an output that
// is an input, or an existing file that is not a table this tool writes, is refused before
// anything is read or written. A table of an earlier run is replaced.
void TestCollect::outputNeverOverwritesAnInput_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("why"); // in the refusal; empty: the table is written

    const QString folder = path(u"overwrite"_s);
    QVERIFY(QDir().mkpath(folder + u"/mails"_s));
    const QString mbox = folder + u"/inbox.mbox"_s;
    if (runsUnderWine()) // the fixture holds a subject in gb18030 (wineLacksGb18030)
        QVERIFY(writeFile(mbox, "From requests@example.com Tue May 14 10:30:15 2024\n" +
                                    requestMail(filledIn(), QDateTime())));
    else
        QVERIFY(QFile::copy(fixtures + u"/thunderbird.mbox"_s, mbox));
    QVERIFY(writeFile(folder + u"/mails/a.eml"_s, requestMail(filledIn(), QDateTime())));
#ifndef _WIN32 // QFile::link makes a shortcut on Windows, not a link
    // Comparing paths as text would not see that this is the input; the link has to be followed.
    QVERIFY(QFile::link(mbox, folder + u"/link.csv"_s));
#endif
    std::error_code error;
    // A hard link is a second name of the same file with no target to follow, so only the identity
    // of the file shows that it is the input. With the error code given, a failure is reported by
    // the check below instead of an exception.
    std::filesystem::create_hard_link(mbox.toStdU16String(),
                                      (folder + u"/hard-link.csv"_s).toStdU16String(), error);
    QVERIFY2(!error, error.message().c_str());
    QVERIFY(writeFile(folder + u"/notes.csv"_s, "客户,电话\r\n星河,0315\r\n"));
    QVERIFY(saveWithOpenpyxl(folder + u"/customers.xlsx"_s, false));
    QVERIFY(writeFile(folder + u"/empty.csv"_s, {}));
    // Makes real tables of the tool for the rows that may be replaced. It has to run before the
    // workbook is copied and saved again below.
    const CollectRun earlier = runCollect(
        {u"--csv"_s, folder + u"/earlier.csv"_s, u"--xlsx"_s, folder + u"/earlier.xlsx"_s, mbox});
    QVERIFY2(earlier.exitCode == 0, qPrintable(earlier.errorOutput));
    // A table of the version before the maker's work had columns: the reading's columns alone.
    const QStringList readingColumns =
        requestTableHeadings().first(2 + qsizetype(requestFields.size()));
    // A byte order mark and one heading line, with no requests: the headings alone must be enough
    // for the tool to know the table as its own.
    QVERIFY(writeFile(folder + u"/before-numbers.csv"_s,
                      "\xEF\xBB\xBF" + readingColumns.join(u',').toUtf8() + "\r\n"));
    QVERIFY(QFile::copy(folder + u"/earlier.xlsx"_s, folder + u"/saved-again.xlsx"_s));
    QVERIFY(saveWithOpenpyxl(folder + u"/saved-again.xlsx"_s, true));

    const QString csv = u"--csv"_s;
    const QString input = u"是输入"_s;
    const QString other = u"不是本工具写的表格"_s;
    QTest::newRow("the input itself") << csv << mbox << mbox << input;
#ifndef _WIN32
    QTest::newRow("a symbolic link to the input")
        << csv << folder + u"/link.csv"_s << mbox << input;
#endif
    QTest::newRow("a hard link to the input")
        << csv << folder + u"/hard-link.csv"_s << mbox << input;
    QTest::newRow("the input as XLSX") << u"--xlsx"_s << mbox << mbox << input;
    // The input given is the folder, not this mail, so the refusal comes from the file not being a
    // table and carries the other reason.
    QTest::newRow("a mail in an input folder")
        << csv << folder + u"/mails/a.eml"_s << folder + u"/mails"_s << other;
    QTest::newRow("another CSV file") << csv << folder + u"/notes.csv"_s << mbox << other;
    QTest::newRow("another workbook")
        << u"--xlsx"_s << folder + u"/customers.xlsx"_s << mbox << other;
    QTest::newRow("a folder") << csv << folder + u"/mails"_s << mbox << other;
    // An empty file holds nothing that could be lost, so it may be written over although it has no
    // headings.
    QTest::newRow("an empty file") << csv << folder + u"/empty.csv"_s << mbox << QString();
    QTest::newRow("a CSV of an earlier run")
        << csv << folder + u"/earlier.csv"_s << mbox << QString();
    QTest::newRow("a CSV of the version before")
        << csv << folder + u"/before-numbers.csv"_s << mbox << QString();
    QTest::newRow("a workbook of an earlier run")
        << u"--xlsx"_s << folder + u"/earlier.xlsx"_s << mbox << QString();
    QTest::newRow("a workbook of an earlier run saved again")
        << u"--xlsx"_s << folder + u"/saved-again.xlsx"_s << mbox << QString();
}

// Runs the tool with one output and one input. Rows without a reason must end in a table with the
// right headings; the others must leave input and output as they were.
void TestCollect::outputNeverOverwritesAnInput() {
    QFETCH(QString, option);
    QFETCH(QString, output);
    QFETCH(QString, input);
    QFETCH(QString, why);

    const QByteArray inputBefore = fileBytes(input);
    const QByteArray outputBefore = fileBytes(output);
    // Equal bytes would not show a link replaced by a copy of its target, so the kind of file is
    // compared as well.
    const bool wasLink = QFileInfo(output).isSymLink();
    const CollectRun run = runCollect({option, output, input});
    if (why.isEmpty()) {
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        QCOMPARE(strings(readTable(output).value(u"rows").toArray().at(0)), requestTableHeadings());
        return;
    }
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errorOutput.contains(QDir::toNativeSeparators(output)) &&
                 run.errorOutput.contains(why),
             qPrintable(run.errorOutput));
    QVERIFY2(!run.errorOutput.contains(u"读取"_s), qPrintable(run.errorOutput)); // nothing read
    QCOMPARE(fileBytes(input), inputBefore);
    QCOMPARE(fileBytes(output), outputBefore);
    QCOMPARE(QFileInfo(output).isSymLink(), wasLink);
    // A refused run must not leave a partly written file beside the output either.
    const QStringList left = QDir(QFileInfo(output).path()).entryList({u"*.part"_s}, QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u", "_s)));
}

void TestCollect::outputNeverOverwritesTheArchive_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("output");

    const QString folder = path(u"archive-output"_s);
    QVERIFY(QDir().mkpath(folder + u"/sub"_s));
    QVERIFY(writeFile(folder + u"/a.eml"_s, requestMail(filledIn(), QDateTime())));
    const QString existing = folder + u"/existing.sqlite"_s;
    const CollectRun earlier = runCollect(
        {u"--archive"_s, existing, u"--csv"_s, folder + u"/earlier.csv"_s, folder + u"/a.eml"_s});
    QVERIFY2(earlier.exitCode == 0, qPrintable(earlier.errorOutput));

    // A first run: the archive is not there yet.
    QTest::newRow("a new archive")
        << u"--csv"_s << folder + u"/new.sqlite"_s << folder + u"/new.sqlite"_s;
    // Neither spelling names an existing file yet, so the tool cannot compare files and has to
    // resolve the paths. The folder sub is made above so that the path through it is valid.
    QTest::newRow("a new archive, spelt otherwise")
        << u"--xlsx"_s << folder + u"/new.sqlite"_s << folder + u"/sub/../new.sqlite"_s;
    QTest::newRow("an archive of an earlier run") << u"--xlsx"_s << existing << existing;
}

// The archive holds every mail ever read; a table written over it would leave none.
void TestCollect::outputNeverOverwritesTheArchive() {
    QFETCH(QString, option);
    QFETCH(QString, archive);
    QFETCH(QString, output);

    // For a new archive this is false, and the refused run must not have created the file.
    const bool existed = QFile::exists(archive);
    const QByteArray before = fileBytes(archive);
    const CollectRun run =
        runCollect({u"--archive"_s, archive, option, output, path(u"archive-output/a.eml"_s)});
    QCOMPARE(run.exitCode, 2);
    // The message has to give the output as it was typed, also where that spelling differs from
    // the archive's.
    QVERIFY2(run.errorOutput.contains(u"档案"_s) &&
                 run.errorOutput.contains(QDir::toNativeSeparators(output)),
             qPrintable(run.errorOutput));
    QCOMPARE(QFile::exists(archive), existed);
    QCOMPARE(fileBytes(archive), before);
}

// Makes an archive while its folder is writable, then shuts the folder and runs the tool again: it
// must fail, say that the archive is read-only and write no table.
void TestCollect::nothingIsReadIntoAnArchiveThatCannotBeWritten() {
    const QString folder = path(u"read-only-archive"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString mail = path(u"read-only-archive.eml"_s);
    QVERIFY(writeFile(mail, requestMail(filledIn(), QDateTime())));
    const QString archive = folder + u"/requests.sqlite"_s;
    const CollectRun earlier =
        runCollect({u"--archive"_s, archive, u"--csv"_s, path(u"earlier.csv"_s), mail});
    QVERIFY2(earlier.exitCode == 0, qPrintable(earlier.errorOutput));
    const QByteArray before = fileBytes(archive);

    const ReadOnlyFolder readOnly(folder);
    // A user such as root may write in spite of the folder's rights, and the test would then prove
    // nothing, so it is skipped.
    if (!readOnly.refusesWrites())
        QSKIP("neither the rights nor chattr keep this user from writing");
    // Lies outside the read-only folder, where it could be written; its absence at the end shows
    // that the tool stopped because of the archive.
    const QString csv = path(u"from-read-only.csv"_s);
    const CollectRun run = runCollect({u"--archive"_s, archive, u"--csv"_s, csv, mail});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errorOutput.contains(u"只读"_s) && !run.errorOutput.contains(u"已写入"_s),
             qPrintable(run.errorOutput));
    QCOMPARE(fileBytes(archive), before);
    QVERIFY(!QFile::exists(csv));
}

void TestCollect::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{u"--cvs"_s, path(u"t.csv"_s), m_dir.path()};
    QTest::newRow("no input") << QStringList{u"--csv"_s, path(u"t.csv"_s)};
    // The folder exists, so the missing table option is the only thing wrong with this command.
    QTest::newRow("no output") << QStringList{m_dir.path()};
}

// A mistyped command writes nothing and says where to look, with the status the other tools give.
void TestCollect::usageErrors() {
    QFETCH(QStringList, arguments);
    const CollectRun run = runCollect(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errorOutput.contains(u"--help"_s), qPrintable(run.errorOutput));
    // Two of the rows name this file, and no other test writes it, so finding it would mean that a
    // refused command had produced output.
    QVERIFY(!QFile::exists(path(u"t.csv"_s)));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCollect)
#include "tst_collect.moc"
