// The collect tool reading the request mailbox: against a real Dovecot started here, and against
// a scripted server for the faults a real one does not make.

#include "DovecotServer.h"
#include "RequestMails.h"
#include "ScriptedImapServer.h"
#include "maker/archive/RequestArchive.h"
#include "maker/mailbox/ImapReader.h"
#include "maker/mailbox/MailboxPassword.h"
#include "support/OwnUserFolders.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// The settings writeIni() puts into the tool's ini file. Several tests fill it by position, as in
// {port, tls, caFile, folder, 5}, so a member moved or inserted changes what they mean.
struct Mailbox {
    quint16 port = 0;
    QString tls = u"implicit"_s;
    QString caFile;
    QString folder = u"INBOX"_s;
    int timeoutSeconds = 30;
};

// The scripted server speaks plain text only.
Mailbox plainText(quint16 port) {
    Mailbox mailbox;
    mailbox.port = port;
    mailbox.tls = u"none"_s;
    return mailbox;
}

bool writeIni(const QString& path, const Mailbox& mailbox, const QString& user) {
    QFile file(path);
    // The middle arg() takes four values and fills %2 to %5 in one pass, so a percent sign in one
    // of them is not taken for the place of another. The port goes in before and the time limit,
    // %6, after.
    const QString text = u"[Mailbox]\nhost=localhost\nport=%1\ntls=%2\nuserName=%3\nfolder=%4\n"
                         "caFile=%5\ntimeoutSeconds=%6\n"_s.arg(mailbox.port)
                             .arg(mailbox.tls, user, mailbox.folder, mailbox.caFile)
                             .arg(mailbox.timeoutSeconds);
    // True only when the file opened and took the text. It closes as the function returns, so the
    // contents are on disk before a tool is started on them.
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0;
}

struct Run {
    int exitCode = -1;
    QString err;
    QString out;
};

// The company of every request the archive holds, in its order.
QStringList archivedCompanies(const QString& path) {
    // An archive that does not open gives a list of one marker, not an empty one. A test expecting
    // no requests would otherwise pass on a broken or missing archive.
    RequestArchive archive;
    if (!archive.open(path).isEmpty())
        return {u"<archive does not open>"_s};
    QStringList companies;
    for (const ReceivedRequest& request : archive.requests())
        companies << request.texts.edt_Company;
    return companies;
}

// Both ends are included, and a range that ends before it starts is empty: (1, 0) stands for
// "nothing kept" where a fault comes before the first mail.
QStringList numberedCompanies(int from, int to) {
    QStringList companies;
    for (int n = from; n <= to; ++n)
        companies << numberedCompany(n);
    return companies;
}

// The table's rows as Python's csv module reads them, headings left out.
int csvRows(const QString& path) {
    // The one taken off is the headings' row. If the reader fails or prints no JSON, the array is
    // empty and the result is -1, which matches no expected count.
    const ToolRun reader = runTool(u"/usr/bin/python3"_s,
                                   {QStringLiteral(TEST_SOURCE_DIR "/tools/read_table.py"), path});
    return int(QJsonDocument::fromJson(reader.out).object().value(u"rows"_s).toArray().size()) - 1;
}

int pragma(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    int value = -1;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int(statement, 0);
        // Finalizing comes before closing, since SQLite refuses to close a connection with a
        // statement still open. Both calls also run after a failure: finalizing null does nothing,
        // and a failed open can still leave a handle to release.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// UIDs and request numbers run separately, so the same mails can come back under other UIDs: (4,
// 50) gives requests 1 to 4 as UIDs 50 to 53.
std::vector<ScriptedImapServer::Mail> scriptedMails(int count, quint32 firstUid = 1,
                                                    int firstNumber = 1) {
    std::vector<ScriptedImapServer::Mail> mails;
    for (int i = 0; i < count; ++i)
        mails.push_back({firstUid + quint32(i), numberedRequestMail(firstNumber + i)});
    return mails;
}

} // namespace

// Both servers and the temporary folder live through all the tests, which Qt Test runs in the
// order they are declared. A test on the scripted server therefore sets its own folder and clears
// its fault, and mostly uses an archive name of its own, so that nothing from an earlier one is
// counted.
class TestMailboxCollect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsDovecotWithoutMarkingAndOnlyWhatIsNew();
    void startTlsAndMailFilesBeside();
    void dovecotRefusals_data();
    void dovecotRefusals();
    void hostileServers_data();
    void hostileServers();
    void uidValidityChangeRescansWithoutDuplicates();
    void connectionLostKeepsWhatWasFetched();
    void killedMidRunThenCompleted();
    void leftOutMailAskedAgainThenNamed();
    void interruptEndsTheRunAndKeepsWhatArrived_data();
    void interruptEndsTheRunAndKeepsWhatArrived();
    void newerArchiveRefused();
    void noPasswordAnywhere();
    void rememberedPasswordFromTheCredentialStore();
    void progressOnlyOnATerminal();
    void autoIsNoClearLogin();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A null password leaves the variable unset, which is how a test runs the tool without one.
    Run collect(const QStringList& arguments, const QByteArray& password);
    Run collectScripted(const QString& archive, Mailbox mailbox = plainText(0));
    // Starts the tool on the scripted server and waits until the server stalls.
    bool startUntilStalled(QProcess& tool, const QString& ini, const QString& archive);

    // Declared before the servers, so it is destroyed after them and the folder outlives both.
    QTemporaryDir m_dir;
    DovecotServer m_dovecot;
    ScriptedImapServer m_scripted;
    // How many request mails Dovecot holds, for the STARTTLS test that reads the same mailbox
    // later. The mail that is no request is not counted. With that later test run alone it is 0
    // and the range 1 to 0 is empty, which still fits.
    int m_dovecotMails = 0;
};

void TestMailboxCollect::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The tool and the keychain look only into this test's folders.
    useOwnUserFolders(m_dir.path());
    useNoSessionBus(m_dir.path());
    // A password set in the shell that runs the tests would otherwise reach the tool and hide the
    // case of having none.
    qunsetenv(mailboxPasswordVariable);
    const QString started = m_dovecot.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(m_scripted.listen());
}

// Runs the tool to its end with the password in this process's environment, from where the tool
// inherits it. The variable is taken out again at once, so no later run finds it by accident.
Run TestMailboxCollect::collect(const QStringList& arguments, const QByteArray& password) {
    if (password.isNull())
        qunsetenv(mailboxPasswordVariable);
    else
        qputenv(mailboxPasswordVariable, password);
    const ToolRun run = runTool(QStringLiteral(COLLECT_PROGRAM), arguments);
    qunsetenv(mailboxPasswordVariable);
    // The search below is in the raw bytes, not in this decoded text, and skips an empty password,
    // which every output would contain. A hit ends the whole test program, since no single test's
    // result should hide it.
    const Run result{run.exitCode, QString::fromUtf8(run.err), QString::fromUtf8(run.out)};
    // Whatever happened, the password is in no output.
    if (!password.isEmpty() && (run.err.contains(password) || run.out.contains(password)))
        qFatal("the password was shown");
    return result;
}

// The port is always the scripted server's, whatever the caller passed, so a 0 there is only a
// filler. The table goes beside the archive with ".csv" added to its name, where the tests look
// for it.
Run TestMailboxCollect::collectScripted(const QString& archive, Mailbox mailbox) {
    mailbox.port = m_scripted.port();
    writeIni(path(u"scripted.ini"_s), mailbox, u"maker"_s);
    return collect({u"--mailbox"_s, path(u"scripted.ini"_s), u"--archive"_s, archive, u"--csv"_s,
                    archive + u".csv"_s},
                   ScriptedImapServer::password);
}

bool TestMailboxCollect::startUntilStalled(QProcess& tool, const QString& ini,
                                           const QString& archive) {
    // Unlike collect(), this sets the password for the one process only, because the tool goes on
    // running after the function has returned.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(mailboxPasswordVariable),
                       QString::fromUtf8(ScriptedImapServer::password));
    tool.setProcessEnvironment(environment);
    // A spy records only what is emitted after it was made, so it comes before the start. Its
    // wait() runs the event loop, in which the scripted server answers the tool.
    QSignalSpy stalled(&m_scripted, &ScriptedImapServer::stalled);
    tool.start(QStringLiteral(COLLECT_PROGRAM),
               {u"--mailbox"_s, ini, u"--archive"_s, archive, u"--csv"_s, archive + u".csv"_s});
    // False after two minutes without a stall. Otherwise the tool is left hanging in the middle of
    // a mail, for the caller to kill or to signal.
    return stalled.wait(120'000);
}

// Three runs into one archive and one table: five requests, then two more, then nothing new. The
// counts on standard error tell what was fetched, the archive and the table what is held.
void TestMailboxCollect::readsDovecotWithoutMarkingAndOnlyWhatIsNew() {
    for (int n = 1; n <= 5; ++n)
        QVERIFY(m_dovecot.addMail(numberedRequestMail(n)));
    // The sixth mail is fetched like the others but is no request, so the first run still has to
    // report five.
    QVERIFY(
        m_dovecot.addMail("From: someone@example.com\r\nSubject: hello\r\n\r\nnot a request\r\n"));
    m_dovecotMails = 5;
    QVERIFY(writeIni(path(u"implicit.ini"_s),
                     {m_dovecot.implicitPort(), u"implicit"_s, m_dovecot.caFile()},
                     DovecotServer::userName));
    // No --archive: the archive goes into the maker's own data folder.
    const QStringList arguments{u"--mailbox"_s, path(u"implicit.ini"_s), u"--csv"_s,
                                path(u"first.csv"_s)};
    Run run = collect(arguments, DovecotServer::password.toUtf8());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(u"共有 5 份申请，本次新增 5 份"_s), qPrintable(run.err));
    QVERIFY2(!run.err.contains(u'\r'), "a progress line although standard error is no terminal");
    const QString archive = path(u"XDG_DATA_HOME/sample-request-collect/requests.sqlite"_s);
    QCOMPARE(archivedCompanies(archive), numberedCompanies(1, 5));
    QCOMPARE(csvRows(path(u"first.csv"_s)), 5);
    // Each request arrived when the server received it (INTERNALDATE: the Maildir file's time),
    // not at the Date its sender wrote (2024).
    QSet<qint64> received;
    // Maildir delivers into "new" and the server moves files to "cur" once it has looked at them.
    // The mails may be in either by now, so both are read.
    for (const QString& part : {u"new"_s, u"cur"_s}) {
        const QDir files(m_dovecot.folder() + u"/mail/Maildir/"_s + part);
        for (const QFileInfo& file : files.entryInfoList(QDir::Files))
            received.insert(file.lastModified().toSecsSinceEpoch());
    }
    {
        // The block closes this archive before the next run of the tool writes to the same file.
        RequestArchive held;
        QCOMPARE(held.open(archive), QString());
        for (const ReceivedRequest& request : held.requests()) {
            QVERIFY(request.arrived != request.sent);
            // Compared in whole seconds, since INTERNALDATE carries no fractions while the file
            // times may.
            QVERIFY2(received.contains(request.arrived.toSecsSinceEpoch()),
                     qPrintable(request.arrived.toString(Qt::ISODate)));
        }
    }
    // EXAMINE and BODY.PEEK[]: no mail became \Seen (Dovecot keeps flags in the file name).
    for (const QString& file : m_dovecot.mailFiles())
        QVERIFY2(!file.section(u":2,"_s, 1).contains(u'S'), qPrintable(file));

    // Only the new mails are fetched; the table is still the whole archive.
    for (int n = 6; n <= 7; ++n)
        QVERIFY(m_dovecot.addMail(numberedRequestMail(n)));
    m_dovecotMails = 7;
    // Two mails read, not eight: the run goes on from the folder's state in the archive. The mail
    // that was no request is not read again either.
    run = collect(arguments, DovecotServer::password.toUtf8());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(u"共有 7 份申请，本次新增 2 份（从邮箱读取 2 封邮件）"_s),
             qPrintable(run.err));
    QCOMPARE(csvRows(path(u"first.csv"_s)), 7);

    run = collect(arguments, DovecotServer::password.toUtf8());
    QVERIFY2(run.err.contains(u"本次新增 0 份（从邮箱读取 0 封邮件）"_s), qPrintable(run.err));
    QCOMPARE(archivedCompanies(archive), numberedCompanies(1, 7));
}

// The archive is a fresh one, so every Dovecot mail is read again, this time over STARTTLS, and a
// mail file on the command line joins them in the same run.
void TestMailboxCollect::startTlsAndMailFilesBeside() {
    QVERIFY(writeIni(path(u"starttls.ini"_s),
                     {m_dovecot.startTlsPort(), u"starttls"_s, m_dovecot.caFile()},
                     DovecotServer::userName));
    QFile file(path(u"beside.eml"_s));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(numberedRequestMail(900)) > 0);
    // Closing writes out what is still buffered; the tool reads the file while this object is
    // still alive.
    file.close();
    const QString archive = path(u"starttls.sqlite"_s);
    const Run run = collect({u"--mailbox"_s, path(u"starttls.ini"_s), u"--archive"_s, archive,
                             u"--xlsx"_s, path(u"starttls.xlsx"_s), path(u"beside.eml"_s)},
                            DovecotServer::password.toUtf8());
    QCOMPARE(run.exitCode, 0);
    QStringList expected = numberedCompanies(1, m_dovecotMails);
    expected << numberedCompany(900);
    // Both lists are sorted because the place of the file's request among the mailbox's is not
    // what is tested.
    QStringList companies = archivedCompanies(archive);
    companies.sort();
    expected.sort();
    QCOMPARE(companies, expected);
}

void TestMailboxCollect::dovecotRefusals_data() {
    QTest::addColumn<QString>("tls");
    QTest::addColumn<bool>("withCaFile");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("message");

    const QByteArray right = DovecotServer::password.toUtf8();
    QTest::newRow("wrong password")
        << u"implicit"_s << true << u"INBOX"_s << QByteArray("Wrong-pa55word") << u"拒绝登录"_s;
    // Without the CA file nothing vouches for the test server's certificate, and the tool must
    // stop there, before it has sent the password.
    QTest::newRow("certificate not trusted")
        << u"implicit"_s << false << u"INBOX"_s << right << u"证书无法验证"_s;
    QTest::newRow("certificate not trusted, STARTTLS")
        << u"starttls"_s << false << u"INBOX"_s << right << u"证书无法验证"_s;
    QTest::newRow("no such folder")
        << u"implicit"_s << true << u"样品申请"_s << right << u"没有文件夹“样品申请”"_s;
    // Nobody speaks first here: the server waits for a TLS handshake and the client for a greeting
    // in plain text. Only the time limit of 5 seconds ends it.
    QTest::newRow("plain text to the TLS port")
        << u"none"_s << true << u"INBOX"_s << right << u"5 秒内没有回应"_s;
}

void TestMailboxCollect::dovecotRefusals() {
    QFETCH(QString, tls);
    QFETCH(bool, withCaFile);
    QFETCH(QString, folder);
    QFETCH(QByteArray, password);
    QFETCH(QString, message);
    // Only "starttls" goes to that port. "none" goes to the implicit TLS port on purpose, for the
    // row about plain text.
    const quint16 port = tls == u"starttls"_s ? m_dovecot.startTlsPort() : m_dovecot.implicitPort();
    QVERIFY(writeIni(path(u"refused.ini"_s),
                     {port, tls, withCaFile ? m_dovecot.caFile() : QString(), folder, 5},
                     DovecotServer::userName));
    // All rows share this archive. That works because each of them must leave it empty, yet able
    // to be opened.
    const QString archive = path(u"refused.sqlite"_s);
    const Run run = collect({u"--mailbox"_s, path(u"refused.ini"_s), u"--archive"_s, archive,
                             u"--csv"_s, path(u"refused.csv"_s)},
                            password);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(run.err.contains(u"不完整"_s), qPrintable(run.err));
    QCOMPARE(archivedCompanies(archive), QStringList());
}

// The fault is set to come after two mails. Rows that break during the FETCH therefore keep 2
// requests, and those that break at the greeting, STARTTLS, TLS or login keep 0.
void TestMailboxCollect::hostileServers_data() {
    using Fault = ScriptedImapServer::Fault;
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("tls");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kept"); // requests the archive holds afterwards

    QTest::newRow("10 GB literal announced")
        << Fault::HugeLiteral << u"none"_s << u"超出了上限"_s << 2;
    QTest::newRow("a line that never ends")
        << Fault::EndlessLine << u"none"_s << u"超出了上限"_s << 2;
    QTest::newRow("disconnect inside a literal")
        << Fault::DisconnectInLiteral << u"none"_s << u"连接中断"_s << 2;
    QTest::newRow("BYE as greeting") << Fault::ByeGreeting << u"none"_s << u"拒绝了连接"_s << 0;
    QTest::newRow("BYE at login") << Fault::ByeAtLogin << u"none"_s << u"连接中断"_s << 0;
    // No fault is needed: the scripted server speaks plain text only, so a mailbox that demands
    // STARTTLS is refused as it is.
    QTest::newRow("STARTTLS refused") << Fault::None << u"starttls"_s << u"不接受 STARTTLS"_s << 0;
    QTest::newRow("silent server") << Fault::Silent << u"none"_s << u"1 秒内没有回应"_s << 0;
    // Each answer is bounded as a whole: in responses, however short each one is, and in time,
    // however often a byte comes.
    QTest::newRow("endless EXISTS in a FETCH answer")
        << Fault::EndlessUntagged << u"none"_s << u"超出了上限（一次回应超过"_s << 2;
    QTest::newRow("endless OK to STARTTLS, before TLS")
        << Fault::EndlessUntagged << u"starttls"_s << u"超出了上限（一次回应超过"_s << 0;
    QTest::newRow("a greeting trickled")
        << Fault::TrickleGreeting << u"none"_s << u"1 秒内没有回应"_s << 0;
    QTest::newRow("a body trickled")
        << Fault::TrickleInLiteral << u"none"_s << u"1 秒内没有回应"_s << 2;
    QTest::newRow("a TLS handshake trickled")
        << Fault::TrickleTls << u"implicit"_s << u"1 秒内没有回应"_s << 0;
}

void TestMailboxCollect::hostileServers() {
    QFETCH(ScriptedImapServer::Fault, fault);
    QFETCH(QString, tls);
    QFETCH(QString, message);
    QFETCH(int, kept);
    m_scripted.setFolder(7, scriptedMails(4));
    m_scripted.setFault(fault, 2);
    // Each row gets an archive of its own, named after it with the spaces made hyphens. With a
    // shared one, the two requests kept by one row would turn up in the rows that expect none.
    const QString archive =
        path(u"hostile-%1.sqlite"_s.arg(QString::fromLatin1(QTest::currentDataTag()))
                 .replace(u' ', u'-'));
    // The 0 is replaced by the server's port. The time limit of 1 second is the one named in the
    // messages of the silent and the trickling rows.
    const Run run = collectScripted(archive, {0, tls, {}, u"INBOX"_s, 1});
    // Cleared before the checks, because a failed check returns from the test at once and would
    // leave the fault to the next one.
    m_scripted.setFault(ScriptedImapServer::Fault::None);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // What came whole before the fault is kept; nothing of the broken mail is.
    QCOMPARE(archivedCompanies(archive), numberedCompanies(1, kept));
    // These faults send for as long as the tool listens. A total under 64 MiB shows that it hung
    // up at its bound and did not read on while only reporting an error.
    if (fault == ScriptedImapServer::Fault::EndlessLine ||
        fault == ScriptedImapServer::Fault::EndlessUntagged)
        QVERIFY(m_scripted.endlessBytes() < 64 * 1024 * 1024);
}

void TestMailboxCollect::uidValidityChangeRescansWithoutDuplicates() {
    const QString archive = path(u"uidvalidity.sqlite"_s);
    // Requests 1 to 3 as UIDs 1 to 3, under UIDVALIDITY 100. Next they come as UIDs 50 to 52 under
    // 200, with request 4 as UID 53. The old ones must be recognised without their UIDs, so that
    // only one counts as new.
    m_scripted.setFolder(100, scriptedMails(3));
    QCOMPARE(collectScripted(archive).exitCode, 0);
    // The server renumbered its mails (a rebuilt index) and one came in.
    m_scripted.setFolder(200, scriptedMails(4, 50));
    const Run run = collectScripted(archive);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(u"UIDVALIDITY 已变"_s), qPrintable(run.err));
    QVERIFY2(run.err.contains(u"本次新增 1 份"_s), qPrintable(run.err));
    QCOMPARE(archivedCompanies(archive), numberedCompanies(1, 4));
    QCOMPARE(csvRows(archive + u".csv"_s), 4);
    // And from then on, only UIDs above the last one.
    const Run again = collectScripted(archive);
    QVERIFY2(again.err.contains(u"从邮箱读取 0 封邮件"_s), qPrintable(again.err));
}

// The break comes after 1100 whole mails, 1000 of the first batch and 100 of the second. All of
// them count as fetched, the table is written all the same, and the next run adds just the missing
// 100.
void TestMailboxCollect::connectionLostKeepsWhatWasFetched() {
    const QString archive = path(u"lost.sqlite"_s);
    // More than one batch: the first is stored whole, the second up to the break.
    m_scripted.setFolder(5, scriptedMails(1200));
    m_scripted.setFault(ScriptedImapServer::Fault::DisconnectInLiteral, 1100);
    Run run = collectScripted(archive);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u"本次读取不完整：已取得的 1100 封邮件已存入档案"_s),
             qPrintable(run.err));
    QCOMPARE(archivedCompanies(archive), numberedCompanies(1, 1100));
    QCOMPARE(csvRows(archive + u".csv"_s), 1100);

    m_scripted.setFault(ScriptedImapServer::Fault::None);
    run = collectScripted(archive);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(u"本次新增 100 份"_s), qPrintable(run.err));
    QCOMPARE(archivedCompanies(archive), numberedCompanies(1, 1200));
}

// The hardest end: the process gets no chance to store or say anything. What has to survive is a
// readable archive with whole batches in it, from which the next run completes the folder.
void TestMailboxCollect::killedMidRunThenCompleted() {
    const QString archive = path(u"killed.sqlite"_s);
    m_scripted.setFolder(9, scriptedMails(1200));
    m_scripted.setFault(ScriptedImapServer::Fault::StallInLiteral, 1100);
    writeIni(path(u"killed.ini"_s), plainText(m_scripted.port()), u"maker"_s);

    QProcess tool;
    QVERIFY(startUntilStalled(tool, path(u"killed.ini"_s), archive));
    // The first batch is stored while the second is fetched: killed once it is in.
    QTRY_COMPARE_WITH_TIMEOUT(archivedCompanies(archive).size(), qsizetype(1000), 60'000);
    tool.kill(); // SIGKILL, in the middle of the second batch
    QVERIFY(tool.waitForFinished());
    // CrashExit confirms that the signal ended the tool, and that it had not already finished by
    // itself.
    QCOMPARE(tool.exitStatus(), QProcess::CrashExit);

    QCOMPARE(pragma(archive, "PRAGMA quick_check") == -1, false);
    // Exactly 1000: the 100 mails of the second batch that had arrived were not stored yet and
    // went with the process. The next run therefore brings 200, not 100.
    QCOMPARE(archivedCompanies(archive), numberedCompanies(1, 1000));

    m_scripted.setFault(ScriptedImapServer::Fault::None);
    const Run run = collectScripted(archive);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(u"本次新增 200 份"_s), qPrintable(run.err));
    QCOMPARE(archivedCompanies(archive), numberedCompanies(1, 1200));
    QCOMPARE(csvRows(archive + u".csv"_s), 1200);
}

void TestMailboxCollect::leftOutMailAskedAgainThenNamed() {
    const QString archive = path(u"leftout.sqlite"_s);
    // The name under which the archive keeps a folder's state: user, host and port.
    const QString mailbox = u"maker@localhost:%1"_s.arg(m_scripted.port());
    // Opens the archive anew at each call, so it sees what the last run wrote, and closes it again
    // before the next. An archive that does not open and a folder without state both give 0.
    auto lastUid = [&] {
        RequestArchive opened;
        if (!opened.open(archive).isEmpty())
            return quint32(0);
        const std::optional<FolderState> state = opened.folderState(mailbox, u"INBOX"_s);
        return state ? state->lastUid : quint32(0);
    };
    m_scripted.setFolder(11, scriptedMails(5));

    // Left out once: asked for again, and the run is whole.
    m_scripted.leaveOut(3, 1);
    // The server's list of commands grows over all the tests. Remembering its size lets the check
    // look only at what this run sent.
    qsizetype commandsBefore = m_scripted.commands().size();
    Run run = collectScripted(archive);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(m_scripted.commands()
                .mid(commandsBefore)
                .contains(u"UID FETCH 3 (UID INTERNALDATE BODY.PEEK[])"_s));
    QCOMPARE(archivedCompanies(archive), numberedCompanies(1, 5));

    // Left out of both answers while the server says OK: named, and the folder's state stays
    // before it, so the next run asks again.
    m_scripted.setFolder(11, scriptedMails(10));
    m_scripted.leaveOut(8, 2);
    run = collectScripted(archive);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(
                 u"%1/INBOX UID 8：邮箱服务器列出了这封邮件，却两次都没有发来"_s.arg(mailbox)),
             qPrintable(run.err));
    // UIDs 9 and 10 are stored, but the state stops at 7. Were it 10, the next run would start at
    // 11 and mail 8 would be lost for good.
    QCOMPARE(lastUid(), quint32(7));
    QStringList expected = numberedCompanies(1, 7) + numberedCompanies(9, 10);
    QCOMPARE(archivedCompanies(archive), expected);

    commandsBefore = m_scripted.commands().size();
    run = collectScripted(archive);
    QCOMPARE(run.exitCode, 0);
    // "8:*" lists 9 and 10 again as well. They are in the archive already, so only mail 8 counts
    // as new, and the state may then move to 10.
    QVERIFY(
        m_scripted.commands().mid(commandsBefore).contains(u"UID FETCH 8:* (UID RFC822.SIZE)"_s));
    QVERIFY2(run.err.contains(u"本次新增 1 份"_s), qPrintable(run.err));
    QCOMPARE(lastUid(), quint32(10));
    // Mail 8 came in after 9 and 10, so the archive's order is no longer that of the numbers.
    QStringList companies = archivedCompanies(archive);
    companies.sort();
    expected = numberedCompanies(1, 10);
    expected.sort();
    QCOMPARE(companies, expected);
}

// One signal a row, both handled alike: SIGTERM is the usual request to end a process, SIGINT what
// Ctrl+C sends in a terminal.
void TestMailboxCollect::interruptEndsTheRunAndKeepsWhatArrived_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// A server that stalls inside a mail of the second batch, with the time limit far away: the
// signal ends the connection at once, the mails that arrived are stored, and the run says so.
void TestMailboxCollect::interruptEndsTheRunAndKeepsWhatArrived() {
    QFETCH(int, signal);
    const QString archive =
        path(u"interrupted-%1.sqlite"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
    m_scripted.setFolder(12, scriptedMails(1200));
    m_scripted.setFault(ScriptedImapServer::Fault::StallInLiteral, 1100);
    Mailbox mailbox = plainText(m_scripted.port());
    // Two minutes, so that an end within the 20 seconds allowed below can only come from the
    // signal and not from the server's silence.
    mailbox.timeoutSeconds = 120;
    writeIni(path(u"interrupted.ini"_s), mailbox, u"maker"_s);

    QProcess tool;
    QVERIFY(startUntilStalled(tool, path(u"interrupted.ini"_s), archive));
    QVERIFY(::kill(pid_t(tool.processId()), signal) == 0);
    // A hang guard far under the time limit of the ini, not a measure of speed.
    QVERIFY(tool.waitForFinished(20'000));
    m_scripted.setFault(ScriptedImapServer::Fault::None);
    // A signal left to its default action would end the process and show as CrashExit. NormalExit
    // with code 1 means that the tool caught it, stored what it had and left by itself.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    // The first batch whole, and of the second what had arrived when the signal came.
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    const QRegularExpressionMatch note =
        QRegularExpression(u"已收到终止信号，停止读取：已取得的 (\\d+) 封邮件已存入档案"_s)
            .match(err);
    QVERIFY2(note.hasMatch(), qPrintable(err));
    // How much of the second batch had arrived depends on timing, so the tool's own number is
    // taken and the archive held to it: at least the 1000 of the first batch, fewer than all 1200.
    const int kept = note.captured(1).toInt();
    QVERIFY2(kept >= 1000 && kept < 1200, qPrintable(err));
    QCOMPARE(archivedCompanies(archive), numberedCompanies(1, kept));
    // An interrupted run writes no table, unlike one whose connection was lost.
    QVERIFY(!QFile::exists(archive + u".csv"_s));

    // The next run makes up the difference: had 1100 been kept, it would report 100 new.
    const Run run = collectScripted(archive);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(u"本次新增 %1 份"_s.arg(1200 - kept)), qPrintable(run.err));
    QCOMPARE(archivedCompanies(archive), numberedCompanies(1, 1200));
}

void TestMailboxCollect::newerArchiveRefused() {
    const QString archive = path(u"newer.sqlite"_s);
    m_scripted.setFolder(3, scriptedMails(2));
    QCOMPARE(collectScripted(archive).exitCode, 0);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(archive).constData(), &db), SQLITE_OK);
    // Raises the schema number SQLite keeps in the file's header above what the tool knows. The
    // contents stay as they are, so that number alone can be the ground for the refusal.
    QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    // A third mail waits on the server, so the count of 2 at the end shows that the refused
    // archive was not written to.
    m_scripted.setFolder(3, scriptedMails(3));
    const Run run = collectScripted(archive);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u"较新版本"_s), qPrintable(run.err));
    QCOMPARE(pragma(archive, "PRAGMA user_version"), 99);
    QCOMPARE(pragma(archive, "SELECT count(*) FROM mail"), 2);
}

void TestMailboxCollect::noPasswordAnywhere() {
    writeIni(path(u"nopassword.ini"_s), plainText(m_scripted.port()), u"maker"_s);
    // No variable, no credential store (no session bus), no terminal.
    const qsizetype commandsBefore = m_scripted.commands().size();
    const Run run = collect({u"--mailbox"_s, path(u"nopassword.ini"_s), u"--archive"_s,
                             path(u"nopassword.sqlite"_s), u"--csv"_s, path(u"nopassword.csv"_s)},
                            QByteArray());
    // Exit code 2 is for a run that could not begin, apart from the 1 of a run that began and
    // stayed incomplete.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(u"没有邮箱 maker@localhost"_s) &&
                 run.err.contains(QString::fromLatin1(mailboxPasswordVariable)),
             qPrintable(run.err));
    QCOMPARE(m_scripted.commands().size(), commandsBefore); // it never went to the server

    // Remembering a password means typing it first, so without a terminal this is refused too,
    // with a message of its own.
    const Run remember = collect({u"--mailbox"_s, path(u"nopassword.ini"_s), u"--archive"_s,
                                  path(u"nopassword.sqlite"_s), u"--remember-password"_s,
                                  u"--csv"_s, path(u"nopassword.csv"_s)},
                                 QByteArray());
    QCOMPARE(remember.exitCode, 2);
    QVERIFY2(remember.err.contains(u"需要在终端中运行"_s), qPrintable(remember.err));
}

// The credential store of a session bus and a gnome-keyring of the test's own, never the user's.
void TestMailboxCollect::rememberedPasswordFromTheCredentialStore() {
    m_scripted.setFolder(8, scriptedMails(3));
    writeIni(path(u"remembered.ini"_s), plainText(m_scripted.port()), u"maker"_s);
    const qsizetype commandsBefore = m_scripted.commands().size();
    // dbus-run-session gives the script a session bus that ends with it. The script gets the
    // password first and then the tool's command line, which it runs twice.
    const ToolRun session =
        runTool(u"dbus-run-session"_s,
                {u"--"_s, u"/usr/bin/python3"_s,
                 QStringLiteral(TEST_SOURCE_DIR "/maker/mailbox/keychain_session.py"),
                 QString::fromUtf8(ScriptedImapServer::password), QStringLiteral(COLLECT_PROGRAM),
                 u"--mailbox"_s, path(u"remembered.ini"_s), u"--archive"_s,
                 path(u"remembered.sqlite"_s), u"--csv"_s, path(u"remembered.csv"_s)});
    QVERIFY2(session.exitCode == 0, session.err.constData());
    // The script prints one JSON object: the exit code and standard error of each run, and what
    // the terminal showed while the password was typed.
    const QJsonObject runs = QJsonDocument::fromJson(session.out).object();
    const QJsonObject first = runs.value(u"first"_s).toObject();
    const QJsonObject second = runs.value(u"second"_s).toObject();
    QVERIFY2(first.value(u"code"_s).toInt() == 0, qPrintable(first.value(u"err"_s).toString()));
    QVERIFY(first.value(u"err"_s).toString().contains(u"将存入系统的凭据管理器"_s));
    // The second run had no variable and no terminal: the store gave the password.
    QVERIFY2(second.value(u"code"_s).toInt() == 0, qPrintable(second.value(u"err"_s).toString()));
    QVERIFY(second.value(u"err"_s).toString().contains(u"本次新增 0 份（从邮箱读取 0 封邮件）"_s));
    // Both runs really logged in, so the second one's password was accepted by the server and not
    // merely found. The list shows the login with stars in place of its arguments.
    QCOMPARE(m_scripted.commands().mid(commandsBefore).count(u"LOGIN ***"_s), 2);
    // Typed without echo, and shown nowhere.
    const QString password = QString::fromUtf8(ScriptedImapServer::password);
    QVERIFY(!runs.value(u"terminal"_s).toString().contains(password));
    QVERIFY(!first.value(u"err"_s).toString().contains(password));
    QVERIFY(!second.value(u"err"_s).toString().contains(password));
}

void TestMailboxCollect::progressOnlyOnATerminal() {
    m_scripted.setFolder(4, scriptedMails(30));
    writeIni(path(u"progress.ini"_s), plainText(m_scripted.port()), u"maker"_s);
    // Standard error on a pseudo-terminal of Python's; the scripted server answers meanwhile.
    const QString script = uR"(
import os, pty, subprocess, sys
leader, follower = pty.openpty()
tool = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=follower)
os.close(follower)
seen = b""
while True:
    try:
        chunk = os.read(leader, 65536)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
tool.wait()
sys.stdout.buffer.write(seen)
)"_s;
    // Set here for Python, which hands its environment on to the tool.
    qputenv(mailboxPasswordVariable, ScriptedImapServer::password);
    // After "-c" and the script, the remaining arguments are the tool's command line, sys.argv[1:]
    // in the script. The script closes its own copy of the follower side, so that reading from the
    // leader ends once the tool has gone.
    const ToolRun run = runTool(u"/usr/bin/python3"_s,
                                {u"-c"_s, script, QStringLiteral(COLLECT_PROGRAM), u"--mailbox"_s,
                                 path(u"progress.ini"_s), u"--archive"_s,
                                 path(u"progress.sqlite"_s), u"--csv"_s, path(u"progress.csv"_s)});
    qunsetenv(mailboxPasswordVariable);
    // The script's standard output is what the tool wrote to its standard error, byte for byte,
    // with the carriage returns that let each progress line overwrite the last.
    const QString shown = QString::fromUtf8(run.out);
    QVERIFY2(shown.contains(u"\r已读取 30 / 30 封邮件，每秒"_s), qPrintable(shown));
    QVERIFY2(shown.contains(u"本次新增 30 份"_s), qPrintable(shown));
}

// The tls setting is mail.ini's too, where auto sends without a login when STARTTLS is not
// offered. A session given auto all the same requires STARTTLS before the login: the scripted
// server refuses it, and no password goes in clear.
void TestMailboxCollect::autoIsNoClearLogin() {
    m_scripted.setFolder(7, scriptedMails(1));
    MailboxSettings settings;
    settings.host = u"127.0.0.1"_s;
    settings.port = m_scripted.port();
    settings.tls = MailboxSettings::Tls::Auto;
    settings.userName = u"samples"_s;
    settings.timeoutSeconds = 5;
    ImapReader reader(settings);
    // Written in the other thread and read here only after that thread has finished, so it needs
    // no lock.
    ImapFailure failure;
    // The reader waits on its socket; the server answers from this thread's event loop.
    std::unique_ptr<QThread> opening(QThread::create([&] { failure = reader.open(u"secret"_s); }));
    opening->start();
    // QThread::wait() would block this thread and with it the server, and the reader would get no
    // answer. The macro runs the event loop between its looks at the thread.
    QTRY_VERIFY_WITH_TIMEOUT(opening->isFinished(), 20000);
    // The kind tells where it stopped: at STARTTLS, before any login was sent.
    QCOMPARE(failure.kind, ImapFailure::Kind::StartTlsRefused);
}

// Runs the tests under a QCoreApplication: an event loop for the scripted server and the spies,
// and no display needed.
QTEST_GUILESS_MAIN(TestMailboxCollect)
#include "tst_mailboxcollect.moc"
