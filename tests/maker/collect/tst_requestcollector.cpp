/*
 * Turns request texts into mails, gives them to RequestCollector and compares what comes back with
 * what went in. A mail that reads well becomes a row, one that looks like a request but cannot be
 * read becomes a problem, and a row with more than one possible reading, or a shared Message-ID
 * with other content, adds a warning. Most tests start from filledIn(), change a few fields and
 * pass the composed mail to addMessage(); others read fixture files through addPath(), or through
 * importMailFiles() into a RequestArchive. The data functions hold the expected results, and the
 * test functions of the same name do the reading.
 */
#include "maker/archive/RequestArchive.h"
#include "maker/collect/CollectFixture.h"
#include "maker/collect/MailFileImport.h"
#include "maker/collect/RequestCollector.h"
#include "support/UnderWine.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace Qt::StringLiterals;

// Request mails read as the program composes them, from files and folders of every kind, by the
// collect library without its command.
class TestRequestCollector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // When this fails, Qt Test runs none of the tests, so they may use the folder without asking.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void roundTrip_data();
    void roundTrip();
    void readingsInDoubt_data();
    void readingsInDoubt();
    void requestsThatCannotBeRead_data();
    void requestsThatCannotBeRead();
    void importStopsAtACancelAndGoesOn();
    void mboxMaildirAndFolders();
    void sharedMessageId_data();
    void sharedMessageId();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // One folder for all tests: each file or folder made in it needs a name no other test uses.
    QTemporaryDir m_dir;
};

void TestRequestCollector::roundTrip_data() {
    QTest::addColumn<RequestTexts>("texts");
    QTest::addColumn<QString>("replyAddress");

    const QString customer = filledIn().edt_EMail;
    QTest::newRow("every field filled") << filledIn() << customer;

    RequestTexts memos = filledIn();
    // The composed body has empty lines of its own, such as the one after 预计用量, so an empty line
    // must not be taken for the end of a memo. The breaks at a memo's end belong to the value too.
    memos.mmo_Brief = u"第一行\r\n\r\n第三行，前面有空行\r\n"_s;
    memos.mmo_OtherInfo = u"一\r\n二\r\n\r\n"_s;
    QTest::newRow("memos of several lines, ending in breaks") << memos << customer;

    RequestTexts labels = filledIn();
    // The values here repeat the body's own labels and its title line. The duration 6个月 already
    // ends in the unit the body adds, so the unit stands there twice and only one may be taken
    // off.
    labels.mmo_Brief = u"企业名称\t写在简介里\r\n样品申请\r\n备注信息\t也是"_s;
    labels.edt_Dur = u"6个月"_s;
    labels.edt_ModelNode = u"邮箱"_s;
    QTest::newRow("labels and units inside values") << labels << customer;

    RequestTexts gb18030 = filledIn();
    // 镕 is not in GB2312, while 🙂 and 𠀀 lie outside the basic plane: a surrogate pair in QString
    // and four bytes in gb18030.
    gb18030.edt_Company = u"朱镕基研究所"_s;
    gb18030.mmo_OtherInfo = u"€ 🙂 𠀀"_s;
    QTest::newRow("texts needing the gb18030 fallback") << gb18030 << customer;

    RequestTexts optional = filledIn();
    // The labels must still be recognised with nothing after them. QString() equals an empty
    // string, so it makes no difference whether the reader gives back a null or an empty value.
    for (auto member :
         {&RequestTexts::cbb_Model, &RequestTexts::edt_ModelNode, &RequestTexts::cbb_Purpose,
          &RequestTexts::edt_MainBusiness, &RequestTexts::cbb_Person, &RequestTexts::cbb_Region1,
          &RequestTexts::cbb_Region2, &RequestTexts::edt__Region3, &RequestTexts::cbb_Duty,
          &RequestTexts::mmo_OtherInfo})
        optional.*member = QString();
    QTest::newRow("empty optional fields") << optional << customer;

    // A tab also parts label and value in the body, so a value must not be cut at its first tab.
    // The district's tab raises a warning as well, which roundTrip() does not look at;
    // readingsInDoubt() does.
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

void TestRequestCollector::roundTrip() {
    QFETCH(RequestTexts, texts);
    QFETCH(QString, replyAddress);
    // Whole seconds, because a mail's Date header holds nothing finer and the time is compared
    // exactly below.
    const QDateTime sent(QDate(2024, 5, 14), QTime(10, 30, 15), Qt::UTC);

    const QByteArray mail = requestMail(texts, sent);
    // Only mails with a header word encoded in gb18030 are skipped; the other rows still run under
    // Wine.
    if (runsUnderWine() && mail.contains("=?gb18030?"))
        QSKIP(wineLacksGb18030);
    RequestCollector collector;
    collector.addMessage(mail, u"mail.eml"_s);
    QVERIFY2(collector.problems().isEmpty(), qPrintable(collector.problems().join(u'\n')));
    const std::vector<ReceivedRequest> rows = collector.rows();
    // A failed QCOMPARE leaves the function, so front() below is never called on an empty list.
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
void TestRequestCollector::readingsInDoubt_data() {
    QTest::addColumn<RequestTexts>("texts");
    QTest::addColumn<QStringList>("inDoubt"); // headings of the fields named in the warning

    // An edit box holds one line: the values typed in after the table are the fields' own.
    QTest::newRow("brief holding a pasted table") << pastedTable() << QStringList();
    // One more break at the memo's end must change neither the row nor the absence of a warning.
    RequestTexts tableAndBreak = pastedTable();
    tableAndBreak.mmo_Brief += u"\r\n"_s;
    QTest::newRow("brief holding a pasted table and a break") << tableAndBreak << QStringList();
    RequestTexts manyLines = filledIn();
    // Two label lines repeated 2000 times make 4000 lines, each a possible end of the memo. A
    // reader that tried them in pairs would face 2000 × 2000 = 4,000,000 combinations, so this row
    // also shows when reading becomes too slow.
    manyLines.mmo_Brief = u"项目时间\t1个月\r\n预计用量\t2\r\n"_s.repeated(2000);
    QTest::newRow("brief of 4000 label lines") << manyLines << QStringList();

    // The warning must name exactly these five: the fields that would hold other texts if the
    // pasted request were taken for the real one. They are the same whichever memo holds it.
    const QStringList earlierFields{u"项目简介"_s, u"项目时间（个月）"_s, u"预计用量"_s,
                                    u"企业名称"_s, u"备注信息"_s};
    RequestTexts inBrief = filledIn();
    inBrief.mmo_Brief = u"与上次的申请相同：\r\n"_s + composeRequestBody(earlierRequest());
    QTest::newRow("brief holding a whole earlier request") << inBrief << earlierFields;
    RequestTexts inOtherInfo = filledIn();
    inOtherInfo.mmo_OtherInfo = composeRequestBody(earlierRequest());
    QTest::newRow("other information holding a whole earlier request")
        << inOtherInfo << earlierFields;
    // With three copies in each memo and the request itself, each label line stands in the body
    // seven times. All copies carry the same values, so the single fields agree in every reading
    // and only the extent of the two memos is in doubt.
    RequestTexts inBoth = filledIn();
    inBoth.mmo_Brief = composeRequestBody(filledIn()).repeated(3);
    inBoth.mmo_OtherInfo = composeRequestBody(filledIn()).repeated(3);
    QTest::newRow("both memos holding the same request thrice")
        << inBoth << QStringList{u"项目简介"_s, u"备注信息"_s};

    // The extra tab lets the region's pieces be shared out among province, city and district in
    // more than one way, so all three are in doubt though only one was typed oddly.
    RequestTexts district = filledIn();
    district.edt__Region3 = u"路南区\t建设路"_s;
    QTest::newRow("district holding a tab")
        << district << QStringList{u"所属地区（省）"_s, u"所属地区（市）"_s, u"所属地区（区县）"_s};
}

void TestRequestCollector::readingsInDoubt() {
    QFETCH(RequestTexts, texts);
    QFETCH(QStringList, inDoubt);

    RequestCollector collector;
    // The name is only a label for messages, no such file exists. The date is not compared here,
    // so the current time will do.
    collector.addMessage(requestMail(texts, QDateTime::currentDateTime()), u"inbox/mail.eml"_s);
    QVERIFY2(collector.problems().isEmpty(), qPrintable(collector.problems().join(u'\n')));
    const std::vector<ReceivedRequest> rows = collector.rows();
    QCOMPARE(rows.size(), std::size_t(1));
    QVERIFY2(rows.front().texts == texts, qPrintable(differences(rows.front().texts, texts)));

    const QStringList& warnings = collector.warnings();
    // One warning for the mail, however many fields it names.
    QCOMPARE(warnings.size(), inDoubt.isEmpty() ? 0 : 1);
    if (inDoubt.isEmpty())
        return;
    const QString warning = warnings.first();
    QVERIFY2(warning.startsWith(QDir::toNativeSeparators(u"inbox/mail.eml"_s)),
             qPrintable(warning));
    // Checks both directions: a heading in doubt must be named and any other must not. The
    // quotation marks keep a short heading from being found inside a longer one, as 邮箱 would be in
    // 企业邮箱.
    for (const QString& heading : requestTableHeadings())
        QVERIFY2(warning.contains(u"“"_s + heading + u"”"_s) == inDoubt.contains(heading),
                 qPrintable(heading + u": "_s + warning));
}

void TestRequestCollector::requestsThatCannotBeRead_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("problem");

    const QString subject = composeRequestSubject(filledIn());
    const QString body = composeRequestBody(filledIn());
    // QString(body) makes a copy, since remove() and replace() change the string they are called
    // on. Where the text sought is not in the body the mail stays whole and the row fails, so
    // these strings must follow any change to filledIn() or the body's layout.
    QTest::newRow("a line missing")
        << subject << QString(body).remove(u"企业性质\t民营企业\r\n"_s) << u"缺少“企业性质”一行"_s;
    QTest::newRow("no unit after the duration")
        << subject << QString(body).replace(u"6个月"_s, u"6"_s) << u"“项目时间”一行缺少“个月”"_s;
    QTest::newRow("second label missing")
        << subject << QString(body).replace(u"\t邮箱\t"_s, u"\t"_s)
        << u"“手机号码”一行缺少“邮箱”"_s;
    // Takes away one of the two breaks after the quantity, so the next part follows on directly.
    QTest::newRow("empty line missing")
        << subject << QString(body).replace(u"20000\r\n\r\n"_s, u"20000\r\n"_s)
        << u"“预计用量”一行之后缺少空行"_s;
    // Everything from 申请人 on is gone, yet a single problem is expected, naming the first line that
    // is missing.
    QTest::newRow("body cut short")
        << subject << body.left(body.indexOf(u"申请人"_s)) << u"缺少“申请人”一行"_s;
    // The subject alone is enough for a mail to count as a request, and so is the body alone in
    // the next row. Such a mail is reported, not passed over like a newsletter.
    QTest::newRow("request subject, other body")
        << subject << u"您好，附件是我们的申请。\r\n"_s << u"缺少“样品申请”一行"_s;
    QTest::newRow("request body, other subject")
        << u"Fw: 转发"_s << body << u"主题不以“样品申请-”开头"_s;
}

void TestRequestCollector::requestsThatCannotBeRead() {
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, problem);

    RequestCollector collector;
    // Composed from subject and body directly, since requestMail() takes RequestTexts and could
    // not make a damaged body.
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
void TestRequestCollector::importStopsAtACancelAndGoesOn() {
    RequestArchive archive;
    // open() gives back the problem as text, empty when the archive is open.
    QCOMPARE(archive.open(path(u"import.sqlite"_s)), QString());
    const QStringList inputs{fixtures + u"/thunderbird.mbox"_s, fixtures + u"/maildir"_s};
    std::atomic<bool> cancel = false;
    // The count reported after the first mail is 1, so 1 >= 1 sets the flag, and the importer must
    // see it before it takes the second mail.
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
    // requests counts what this run found, newRequests only what the archive did not hold yet. The
    // two inputs hold three different requests, so if the first run stored one, this run finds
    // three and stores two.
    QCOMPARE(whole.newRequests, whole.requests - first.newRequests);
    QCOMPARE(qsizetype(archive.requests().size()), qsizetype(whole.requests));
}

void TestRequestCollector::mboxMaildirAndFolders() {
    if (runsUnderWine())
        QSKIP(wineLacksGb18030); // the mbox holds a subject in gb18030
    const QString folder = path(u"eml-folder"_s);
    QVERIFY(QDir().mkpath(folder + u"/nested"_s));
    RequestTexts late = filledIn();
    late.edt_Company = u"最晚的公司"_s;
    // Two things at once: folders are searched to the bottom, and the ending .EML counts in
    // capitals as well.
    QVERIFY(writeFile(folder + u"/nested/late.EML"_s,
                      requestMail(late, QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC))));
    QVERIFY(writeFile(folder + u"/notes.txt"_s, "not a mail, and not named like one\n"));

    RequestCollector collector;
    collector.addPath(fixtures + u"/thunderbird.mbox"_s);
    collector.addPath(fixtures + u"/maildir"_s);
    collector.addPath(folder);
    QVERIFY2(collector.problems().isEmpty(), qPrintable(collector.problems().join(u'\n')));
    // Three mails in the mbox, two in the Maildir and late.EML make six; notes.txt is not counted
    // at all. The one skipped is the newsletter, which leaves five requests, and as the Maildir
    // repeats one of them, four rows.
    QCOMPARE(collector.mailCount(), 6);
    QCOMPARE(collector.skippedCount(), 1);

    const std::vector<ReceivedRequest> rows = collector.rows();
    QStringList companies;
    for (const ReceivedRequest& row : rows)
        companies << row.texts.edt_Company;
    // The order is part of the check: the rows run from the request of 10 May to that of 1 June.
    QCOMPARE(companies, (QStringList{u"朱镕仪表厂"_s, u"杭州云表有限公司"_s,
                                     u"深圳温控科技有限公司"_s, u"最晚的公司"_s}));
    QCOMPARE(rows[0].sent, QDateTime(QDate(2024, 5, 10), QTime(1, 30), Qt::UTC));
    QCOMPARE(rows[0].texts.mmo_Brief,
             u"测试镕字与🙂符号在邮件中的传输情况，共二十多个字"_s);
    // Breaks in a memo come back as CR LF, even out of the mbox with its LF lines.
    QCOMPARE(rows[0].texts.mmo_OtherInfo, u"请寄顺丰\r\n谢谢"_s);
    QCOMPARE(rows[1].texts.edt_Phone, u"0571-5550102"_s);
    QCOMPARE(rows[2].texts.mmo_Brief, u"为新一代温控器选型，\r\n需要样品验证精度和寿命。"_s);
    QCOMPARE(rows[2].replyAddress, makerAccount); // no Reply-To: the sender
}

// The same mail kept twice makes one row; two mails that share a Message-ID but differ (a
// forged or reused one) make two, and a warning naming both.
void TestRequestCollector::sharedMessageId_data() {
    QTest::addColumn<QString>("secondCompany");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("warnings");

    QTest::newRow("a copy of the same mail") << filledIn().edt_Company << 1 << 0;
    QTest::newRow("other content, same Message-ID") << u"冒名公司"_s << 2 << 1;
}

void TestRequestCollector::sharedMessageId() {
    QFETCH(QString, secondCompany);
    QFETCH(int, rows);
    QFETCH(int, warnings);

    // Both mails carry the same time, so in the second data row the company is what makes their
    // content differ.
    const QDateTime sent(QDate(2024, 5, 14), QTime(10, 30), Qt::UTC);
    // Replaces the header from its name up to and including the closing bracket: with the start at
    // 100 and the bracket at 140, 41 bytes. The mail is taken by value, so the caller's bytes stay
    // as they are. It relies on the header being spelled exactly like this.
    const auto withId = [](QByteArray mail) {
        const qsizetype start = mail.indexOf("Message-ID: <");
        const qsizetype end = mail.indexOf('>', start);
        return mail.replace(start, end + 1 - start, "Message-ID: <same@example.com>");
    };
    RequestTexts second = filledIn();
    second.edt_Company = secondCompany;

    RequestCollector collector;
    collector.addMessage(withId(requestMail(filledIn(), sent)), u"inbox/first.eml"_s);
    // Another file name alone does not make another mail: the copy still falls together with the
    // first.
    collector.addMessage(withId(requestMail(second, sent)), u"spam/second.eml"_s);
    // A shared Message-ID is no reason to reject a mail, so it may show up among the warnings but
    // not among the problems.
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

QTEST_GUILESS_MAIN(TestRequestCollector)
#include "tst_requestcollector.moc"
