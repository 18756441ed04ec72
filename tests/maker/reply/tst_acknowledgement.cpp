/*
 * Runs acknowledgeNewRequests against a local mail sink and checks the report it returns, the
 * mails the sink received and what the archive recorded. Each test stores requests in an archive
 * file of its own, starts a sink and then makes one or more readings of that file. The time of a
 * reading is passed in, so a later reading needs no waiting. The program has a second role:
 * started with the --acknowledge arguments, main makes a single reading and exits, which gives the
 * kill test and the two-desk test real separate processes. initTestCase has to succeed first,
 * because the sinks use the certificate made there.
 */
#include "MailSink.h"
#include "ReplyFixture.h"
#include "maker/archive/Acknowledgements.h"
#include "maker/archive/ArchiveRequests.h"
#include "maker/archive/RequestWork.h"
#include "maker/reply/AcknowledgementRun.h"
#include "maker/reply/ReplyTemplates.h"
#include "support/OwnUserFolders.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The start of acknowledging: a request that arrived before this instant gets neither a mail nor a
// record. The reading time below lies three and a half days after it.
const QDateTime since(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC);
const QDateTime now(QDate(2027, 1, 4), QTime(12, 0), Qt::UTC);

AcknowledgementSettings settings() {
    AcknowledgementSettings settings;
    settings.on = true;
    settings.text = builtInAcknowledgementText();
    settings.since = since;
    settings.ownDomains = {u"norvane.example"_s};
    settings.ownAddresses = {u"samples@qq.example"_s};
    settings.signature = u"诺凡销售部"_s;
    return settings;
}

// With the default hour the request arrived at 10:00 on 4 January, two hours before `now` and well
// after `since`, so only its address decides whether it is acknowledged.
TestRequest arriving(const QString& mail, int hour = 10) {
    TestRequest request;
    request.mail = mail;
    request.arrived = QDateTime(QDate(2027, 1, 4), QTime(hour, 0), Qt::UTC);
    return request;
}

// One reading with the shared settings. `at` stands in for the clock, and `step` is told the
// request's id and the step reached; only the desk process passes one, to stop in the middle of a
// reading.
AcknowledgementReport
acknowledge(const QString& archive, quint16 port, const QString& caFile, const QDateTime& at = now,
            const std::function<void(qint64, AcknowledgementStep)>& step = {}) {
    return acknowledgeNewRequests(archive, ReplyTestAccount::account(port, caFile),
                                  ReplyTestAccount::password, settings(), at, step);
}

// The test program started again with these arguments is a desk of its own: it acknowledges
// what is due, and where told (claimed, sent), says so on standard output and waits for the kill.
constexpr char asDesk[] = "--acknowledge";

// Takes the arguments as main checked them: the marker, the archive, the port, the CA file and the
// stop point. The exit code is 0 only when the reading reported no problem, which is how the
// two-desk test learns of one.
int acknowledgeAsDesk(const QStringList& arguments) {
    const QString stopAt = arguments.at(4);
    const AcknowledgementReport report =
        acknowledge(arguments.at(1), quint16(arguments.at(2).toUInt()), arguments.at(3), now,
                    [&](qint64, AcknowledgementStep step) {
                        const char* reached =
                            step == AcknowledgementStep::Claimed ? "claimed" : "sent";
                        // A stop point that names neither step, such as "none", lets the reading
                        // run through to its end.
                        if (stopAt != QLatin1StringView(reached))
                            return;
                        std::printf("%s\n", reached);
                        // Standard output is a pipe here and therefore buffered; without the flush
                        // the parent would wait for the word until its timeout.
                        std::fflush(stdout);
                        // QProcess holds the other end of standard input open and writes nothing,
                        // so this blocks inside the callback, with the reading halted exactly at
                        // the step just named.
                        std::getchar(); // the kill comes first
                    });
    return report.problems.isEmpty() ? 0 : 1;
}

} // namespace

// The acknowledgement against aiosmtpd: once per request, whatever happens, only where it may go.
class TestAcknowledgement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sentOnceWithTheHistory();
    void withheld_data();
    void withheld();
    void boundPerAddressAndDay();
    void failureRetriedAtTheNextReading();
    void killed_data();
    void killed();
    void twoDesksAtOnce();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A new archive holding the requests; their ids.
    std::vector<qint64> archiveOf(const QString& file, const std::vector<TestRequest>& requests);
    bool startSink(MailSink& sink, const QString& name, const QStringList& refused = {});

    QTemporaryDir m_dir;
    QString m_caFile;
};

void TestAcknowledgement::initTestCase() {
    QVERIFY(m_dir.isValid());
    useOwnUserFolders(m_dir.path());
    // Gets the path without an ending; the certificate is then read from smtp.pem, and every sink
    // is started with the same base path.
    QVERIFY(MailSink::makeCertificate(path(u"smtp"_s)));
    m_caFile = path(u"smtp.pem"_s);
}

// Returns no ids if the archive cannot be opened, so callers compare the size before they index
// the result. The local archive goes out of scope before a reading opens the same file.
std::vector<qint64> TestAcknowledgement::archiveOf(const QString& file,
                                                   const std::vector<TestRequest>& requests) {
    RequestArchive archive;
    if (!archive.open(path(file)).isEmpty())
        return {};
    return storeRequests(archive, requests);
}

// `name` becomes the sink's own folder under the temporary directory, so each sink needs a
// different one for its received mails to be counted alone. `refused` lists recipients the server
// is to turn down.
bool TestAcknowledgement::startSink(MailSink& sink, const QString& name,
                                    const QStringList& refused) {
    MailSink::Options options = ReplyTestAccount::sinkOptions(path(u"smtp"_s));
    options.refusedRecipients = refused;
    return sink.start(path(name), options);
}

void TestAcknowledgement::sentOnceWithTheHistory() {
    TestRequest before = arriving(u"old@example.com"_s);
    // This gives 31 December 2026, one day before `since`. It is the first of the three requests,
    // so ids[0] is the one that must stay untouched.
    before.arrived = since.addDays(-1); // held before the maker turned it on
    const std::vector<qint64> ids = archiveOf(
        u"once.sqlite"_s, {before, arriving(u"li@example.com"_s), arriving(u"wu@qq.example"_s)});
    QCOMPARE(ids.size(), std::size_t(3));
    MailSink sink;
    QVERIFY2(startSink(sink, u"once-outbox"_s), qPrintable(sink.errorText()));

    const AcknowledgementReport first = acknowledge(path(u"once.sqlite"_s), sink.port(), m_caFile);
    QCOMPARE(first.problems, QStringList());
    // Three requests are stored and two are due; the early one counts neither as sent nor as a
    // problem.
    QCOMPARE(first.sent, 2);
    QStringList to;
    for (const QString& file : sink.receivedFiles()) {
        const QJsonObject mail = MailSink::readMail(file);
        to << mail.value(u"to").toString();
        // Both the arrival and the reading fall on 4 January 2027, the day in the reference.
        QVERIFY(mail.value(u"subject").toString().contains(u"[SR-20270104-"_s));
        QVERIFY(mail.value(u"body").toString().contains(u"SR-20270104-"_s));
        // This header marks a mail as written by a machine, which keeps autoresponders from
        // answering it and starting a loop.
        QVERIFY(mail.value(u"headers").toVariant().toStringList().contains(u"Auto-Submitted"_s));
    }
    // Sorted because the order in which the mails arrive is no part of what is checked.
    to.sort();
    // A customer at the provider of the maker's own mailbox is a customer.
    QCOMPARE(to, (QStringList{u"li@example.com"_s, u"wu@qq.example"_s}));

    RequestArchive archive;
    QCOMPARE(archive.open(path(u"once.sqlite"_s)), QString());
    RequestWork work(archive);
    const std::vector<HistoryEntry> history = work.history(ids[1]);
    QCOMPARE(history.size(), std::size_t(1));
    QCOMPARE(history[0].who, Acknowledgements::who);
    // The entry carries the time handed to the reading, not that of the system clock.
    QCOMPARE(history[0].at, now);
    QVERIFY(history[0].detail.contains(u"li@example.com"_s));
    // An acknowledgement is no contact: the 24-hour clock goes on.
    QCOMPARE(work.progress(ids[1])->state, RequestState::New);
    QVERIFY(!work.progress(ids[1])->firstContact.isValid());
    // The request from before `since` has no record at all, which is different from a record
    // saying it was withheld.
    QVERIFY(!Acknowledgements(archive).record(ids[0]));

    // Ten minutes later nothing is due any more: the sink still holds the two mails of the first
    // reading.
    const AcknowledgementReport second =
        acknowledge(path(u"once.sqlite"_s), sink.port(), m_caFile, now.addSecs(600));
    QCOMPARE(second.sent, 0);
    QCOMPARE(sink.receivedFiles().size(), 2);
}

// Every row is an address to which nothing may go, and each must be counted as withheld, not as
// failed.
void TestAcknowledgement::withheld_data() {
    QTest::addColumn<QString>("mail");
    QTest::newRow("the maker's own domain") << u"boss@norvane.example"_s;
    // The own domain in the settings is norvane.example, so this row needs both a match below the
    // domain and one that ignores case.
    QTest::newRow("below the maker's domain") << u"x@sales.NORVANE.example"_s;
    QTest::newRow("the maker's own mailbox") << u"Samples@qq.example"_s;
    QTest::newRow("two addresses") << u"a@example.com, b@example.net"_s;
    QTest::newRow("a display name") << u"王 <a@example.com>"_s;
    // Copied into a header as it stands, the line break would end the To line and start a Bcc
    // line.
    QTest::newRow("a second header") << u"a@example.com\r\nBcc: b@example.net"_s;
    QTest::newRow("no address") << u"13800138000"_s;
}

void TestAcknowledgement::withheld() {
    QFETCH(QString, mail);
    // The row's tag becomes part of the file name, which gives each row a fresh archive. A tag
    // must therefore hold nothing a file name cannot, such as a slash.
    const QString file = u"withheld-%1.sqlite"_s.arg(QString::fromUtf8(QTest::currentDataTag()));
    QCOMPARE(archiveOf(file, {arriving(mail)}).size(), std::size_t(1));
    MailSink sink;
    QVERIFY2(startSink(sink, file + u"-outbox"_s), qPrintable(sink.errorText()));
    const AcknowledgementReport report = acknowledge(path(file), sink.port(), m_caFile);
    QCOMPARE(report.sent, 0);
    QCOMPARE(report.withheld, 1);
    // Not looked at again, not even once the maker's domains change.
    QCOMPARE(acknowledgeNewRequests(
                 path(file), ReplyTestAccount::account(sink.port(), m_caFile),
                 ReplyTestAccount::password,
                 AcknowledgementSettings{true, builtInAcknowledgementText(), since, {}, {}, {}},
                 now.addSecs(60))
                 .withheld,
             0);
    QCOMPARE(sink.receivedFiles().size(), 0);
}

// A forged request sent again and again reaches its victim a few times a day, no more.
void TestAcknowledgement::boundPerAddressAndDay() {
    // Five requests for one address in two spellings (i = 0, 2, 4 in lower case, 1 and 3 with a
    // capital), then one for another address, six in all. The spellings must share one count.
    std::vector<TestRequest> requests;
    for (int i = 0; i < 5; ++i)
        requests.push_back(arriving(i % 2 ? u"Victim@example.com"_s : u"victim@example.com"_s));
    requests.push_back(arriving(u"other@example.com"_s));
    QCOMPARE(archiveOf(u"bound.sqlite"_s, requests).size(), std::size_t(6));
    MailSink sink;
    QVERIFY2(startSink(sink, u"bound-outbox"_s), qPrintable(sink.errorText()));

    const AcknowledgementReport today = acknowledge(path(u"bound.sqlite"_s), sink.port(), m_caFile);
    QCOMPARE(today.sent, Acknowledgements::mostPerAddressPerDay + 1);
    // Withheld by the bound means put off, unlike an address that may never be answered: these
    // requests are sent the next day.
    QCOMPARE(today.withheld, 5 - Acknowledgements::mostPerAddressPerDay);
    const AcknowledgementReport later =
        acknowledge(path(u"bound.sqlite"_s), sink.port(), m_caFile, now.addSecs(3600));
    QCOMPARE(later.sent, 0);
    // A day and a minute on, 24 hours have passed since the first mails. The test expects all the
    // rest to go at once, which works only for a bound from 3 to 5: with 2, three would remain and
    // only two could go.
    const AcknowledgementReport tomorrow =
        acknowledge(path(u"bound.sqlite"_s), sink.port(), m_caFile, now.addDays(1).addSecs(60));
    QCOMPARE(tomorrow.sent, 5 - Acknowledgements::mostPerAddressPerDay);
    QCOMPARE(sink.receivedFiles().size(), 6);
}

void TestAcknowledgement::failureRetriedAtTheNextReading() {
    const std::vector<qint64> ids = archiveOf(u"retry.sqlite"_s, {arriving(u"li@example.com"_s)});
    QCOMPARE(ids.size(), std::size_t(1));
    {
        // The refusing server lives only in this block; the second reading talks to another sink
        // on its own port.
        MailSink refusing;
        QVERIFY2(startSink(refusing, u"retry-refused"_s, {u"li@example.com"_s}),
                 qPrintable(refusing.errorText()));
        const AcknowledgementReport report =
            acknowledge(path(u"retry.sqlite"_s), refusing.port(), m_caFile);
        QCOMPARE(report.sent, 0);
        // A refusal by the server counts as failed, not as withheld, and so stays due for the next
        // reading. The server's 550 reaches the maker in the problem text.
        QCOMPARE(report.failed, 1);
        QCOMPARE(report.problems.size(), 1);
        QVERIFY2(report.problems[0].contains(u"550"_s), qPrintable(report.problems[0]));
    }
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"retry.sqlite"_s)), QString());
    Acknowledgements acknowledgements(archive);
    QCOMPARE(acknowledgements.record(ids[0])->state, Acknowledgements::State::Failed);
    // Kept for the comparison at the end: the second attempt must reuse this Message-ID, so that a
    // mail system can recognise a repeat of the same mail.
    const QByteArray firstId = acknowledgements.record(ids[0])->messageId;
    // A failed attempt leaves a record but no line in the request's history.
    QVERIFY(RequestWork(archive).history(ids[0]).empty());

    MailSink sink;
    QVERIFY2(startSink(sink, u"retry-outbox"_s), qPrintable(sink.errorText()));
    QCOMPARE(acknowledge(path(u"retry.sqlite"_s), sink.port(), m_caFile, now.addSecs(600)).sent, 1);
    // Read anew through the archive opened before the second reading, so what that reading wrote
    // by its own connection must be visible here.
    const Acknowledgements::Record sent = *acknowledgements.record(ids[0]);
    QCOMPARE(sent.state, Acknowledgements::State::Sent);
    QCOMPARE(sent.attempts, 2);
    // The record holds the id bare; the header has it in angle brackets.
    QCOMPARE(MailSink::readMail(sink.receivedFiles().at(0)).value(u"messageId").toString(),
             u"<%1>"_s.arg(QString::fromLatin1(firstId)));
}

// The desk killed (SIGKILL) between the claim and the send, or between the send and its mark:
// nothing goes twice, and the maker is told of what cannot be known.
void TestAcknowledgement::killed_data() {
    // stopAt must be one of the words acknowledgeAsDesk prints. mailsSent is what the sink holds
    // when the kill comes, and it must still be the same after both later readings.
    QTest::addColumn<QString>("stopAt");
    QTest::addColumn<int>("mailsSent");
    QTest::newRow("between the claim and the send") << u"claimed"_s << 0;
    QTest::newRow("between the send and its mark") << u"sent"_s << 1;
}

void TestAcknowledgement::killed() {
    QFETCH(QString, stopAt);
    QFETCH(int, mailsSent);
    const QString file = path(u"killed-%1.sqlite"_s.arg(stopAt));
    // archiveOf wants the bare name and puts the folder in front itself, while the desk process
    // needs the full path.
    const std::vector<qint64> ids =
        archiveOf(QFileInfo(file).fileName(), {arriving(u"li@example.com"_s)});
    QCOMPARE(ids.size(), std::size_t(1));
    MailSink sink;
    QVERIFY2(startSink(sink, u"killed-outbox-"_s + stopAt), qPrintable(sink.errorText()));

    QProcess desk;
    desk.start(QCoreApplication::applicationFilePath(),
               {QString::fromLatin1(asDesk), file, QString::number(sink.port()), m_caFile, stopAt});
    QVERIFY(desk.waitForStarted());
    QVERIFY(desk.waitForReadyRead(60'000));
    QCOMPARE(desk.readLine().trimmed(), stopAt.toLatin1());
    // Nothing in the desk process runs after this, no destructor and no clean-up; what later
    // readings find is what was already written to the archive.
    desk.kill();
    QVERIFY(desk.waitForFinished());
    QCOMPARE(sink.receivedFiles().size(), mailsSent);

    // The next reading, at once and an hour and more later: never again.
    QCOMPARE(acknowledge(file, sink.port(), m_caFile, now.addSecs(60)).sent, 0);
    // The reading one minute later has to leave the claim alone, since its desk could still be at
    // work. Once the claim is older than staleSeconds, a reading gives it up as interrupted, still
    // without sending.
    const AcknowledgementReport later =
        acknowledge(file, sink.port(), m_caFile, now.addSecs(Acknowledgements::staleSeconds + 60));
    QCOMPARE(later.sent, 0);
    QCOMPARE(later.interrupted, 1);
    QCOMPARE(sink.receivedFiles().size(), mailsSent);

    RequestArchive archive;
    QCOMPARE(archive.open(file), QString());
    // The same state for both rows: the archive shows a claim without an outcome, and from that
    // alone nobody can tell whether the mail went out.
    QCOMPARE(Acknowledgements(archive).record(ids[0])->state, Acknowledgements::State::Uncertain);
    const std::vector<HistoryEntry> history = RequestWork(archive).history(ids[0]);
    QCOMPARE(history.size(), std::size_t(1));
    QVERIFY(history[0].detail.contains(u"不能确定"_s));
}

// Two processes work through one archive at the same time. The eight addresses all differ, so the
// bound per address plays no part and only the claims keep the desks from sending the same mail
// twice.
void TestAcknowledgement::twoDesksAtOnce() {
    std::vector<TestRequest> requests;
    for (int i = 0; i < 8; ++i)
        requests.push_back(arriving(u"customer%1@example.com"_s.arg(i)));
    const QString file = path(u"two.sqlite"_s);
    QCOMPARE(archiveOf(u"two.sqlite"_s, requests).size(), requests.size());
    MailSink sink;
    QVERIFY2(startSink(sink, u"two-outbox"_s), qPrintable(sink.errorText()));

    QProcess first;
    QProcess second;
    const QStringList arguments{QString::fromLatin1(asDesk), file, QString::number(sink.port()),
                                m_caFile, u"none"_s};
    first.start(QCoreApplication::applicationFilePath(), arguments);
    second.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(first.waitForFinished(120'000));
    QVERIFY(second.waitForFinished(120'000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    QStringList to;
    for (const QString& mail : sink.receivedFiles())
        to << MailSink::readMail(mail).value(u"to").toString();
    // Counted before and after removing duplicates: eight mails show that none is missing or
    // extra, eight different addresses that none went twice.
    QCOMPARE(to.size(), int(requests.size()));
    to.removeDuplicates();
    QCOMPARE(to.size(), int(requests.size()));
}

// Written out in place of Qt's test macro because the program has two roles. Only exactly five
// arguments beginning with the marker make it a desk; all others, such as a test's name, go to Qt
// Test.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() == 5 && arguments[0] == QLatin1StringView(asDesk))
        return acknowledgeAsDesk(arguments);
    TestAcknowledgement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_acknowledgement.moc"
