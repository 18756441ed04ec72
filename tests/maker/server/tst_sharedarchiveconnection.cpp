// The connection to the shared archive against a PostgreSQL server of the test's own: TLS with
// the right root, each refusal in the maker's words, change notices through the event loop, an
// advisory lock freed by a killed program, and a killed server noticed and reconnected to.

#include "PostgresServer.h"
#include "maker/server/SharedArchiveConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cstdio>
#include <future>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ServerFailure)
Q_DECLARE_METATYPE(SharedArchiveSettings)

namespace {

constexpr qint64 mailboxLock = 4040;

SharedArchiveSettings settingsFor(quint16 port, const QString& caFile, const QString& user) {
    SharedArchiveSettings settings;
    settings.host = u"127.0.0.1"_s;
    settings.port = port;
    settings.database = PostgresServer::database;
    settings.userName = user;
    settings.caFile = caFile;
    settings.timeoutSeconds = 10;
    return settings;
}

// Reached by the test program started again with this argument: the lock taken as 李娜, told on
// standard output, then a wait for the kill.
constexpr char holdLock[] = "--hold-lock";

int holdLockUntilKilled(quint16 port, const QString& caFile) {
    SharedArchiveConnection connection;
    if (!connection
             .open(settingsFor(port, caFile, PostgresServer::li.user), PostgresServer::li.password)
             .isEmpty())
        return 2;
    if (!connection.tryAdvisoryLock(mailboxLock).held)
        return 3;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    std::getchar(); // the kill comes first
    return 0;
}

// Reached by the test program started again with this argument in a network namespace of its
// own: a server of its own there, the path to it cut by nftables and restored. Prints what
// failed; exits 0 when everything held.
constexpr char cutPath[] = "--cut-path";

QString runNft(const QStringList& arguments) {
    QProcess nft;
    nft.start(u"nft"_s, arguments);
    if (!nft.waitForFinished(30'000) || nft.exitCode() != 0)
        return u"nft %1: %2"_s.arg(arguments.join(u' '), QString::fromLocal8Bit(nft.readAll()));
    return {};
}

QString cutAndRestorePath() {
    QProcess loopback;
    loopback.start(u"ip"_s, {u"link"_s, u"set"_s, u"lo"_s, u"up"_s});
    if (!loopback.waitForFinished(30'000) || loopback.exitCode() != 0)
        return u"no loopback in the namespace"_s;
    PostgresServer server;
    if (const QString failed = server.start(); !failed.isEmpty())
        return failed;
    SharedArchiveConnection connection;
    if (const QString failed =
            connection.open(settingsFor(server.port(), server.caFile(), PostgresServer::wang.user),
                            PostgresServer::wang.password);
        !failed.isEmpty())
        return failed;
    const QString port = QString::number(server.port());
    for (const QStringList& rule :
         {QStringList{u"add"_s, u"table"_s, u"inet"_s, u"cut"_s},
          QStringList{u"add"_s, u"chain"_s, u"inet"_s, u"cut"_s, u"input"_s,
                      u"{ type filter hook input priority 0 ; }"_s},
          QStringList{u"add"_s, u"rule"_s, u"inet"_s, u"cut"_s, u"input"_s, u"tcp"_s, u"dport"_s,
                      port, u"drop"_s}}) {
        if (const QString failed = runNft(rule); !failed.isEmpty())
            return failed;
    }
    // Nothing comes back: the statement gives up after the settings' time-out.
    const QueryResult cut = connection.exec("SELECT 1");
    if (cut.ok() || !connection.isLost() || connection.failure() != ServerFailure::Lost)
        return u"the cut path was not noticed: "_s + cut.problem;
    if (const QString failed = runNft({u"delete"_s, u"table"_s, u"inet"_s, u"cut"_s});
        !failed.isEmpty())
        return failed;
    if (const QString failed = connection.reconnect(); !failed.isEmpty())
        return u"no reconnection: "_s + failed;
    if (!connection.exec("SELECT 1").ok())
        return u"no statement after the reconnection"_s;
    return {};
}

// A peer that answers libpq's request for TLS with "N", as a server without TLS does.
class NoTlsServer {
public:
    NoTlsServer() {
        std::promise<quint16> listening;
        m_port = listening.get_future();
        m_thread = std::thread([this, listening = std::move(listening)]() mutable {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            listening.set_value(server.serverPort());
            if (!server.waitForNewConnection(60'000))
                return;
            QTcpSocket* peer = server.nextPendingConnection();
            while (peer->bytesAvailable() < 8 && peer->waitForReadyRead(60'000)) {
            }
            peer->write("N");
            peer->waitForBytesWritten(10'000);
            peer->waitForDisconnected(60'000);
        });
    }
    ~NoTlsServer() { m_thread.join(); }
    quint16 port() { return m_port.get(); }

private:
    std::future<quint16> m_port;
    std::thread m_thread;
};

} // namespace

class TestSharedArchiveConnection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void connectsOverTls();
    void refusals_data();
    void refusals();
    void noticeArrivesThroughTheEventLoop();
    void lockFreedWhenItsProgramIsKilled();
    void killedServerNoticedAndReconnected();
    void pathCutAndRestored();

private:
    SharedArchiveSettings settings(const PostgresServer::Login& login) const {
        return settingsFor(m_server.port(), m_server.caFile(), login.user);
    }
    static int backendPid(SharedArchiveConnection& connection) {
        const QueryResult result = connection.exec("SELECT pg_backend_pid()");
        return result.ok() ? result.rows.front().value(0).toInt() : -1;
    }

    PostgresServer m_server;
};

void TestSharedArchiveConnection::initTestCase() {
    if (PostgresServer::binaries().isEmpty())
        QSKIP("The PostgreSQL server's programs (initdb, pg_ctl, postgres) are not installed: "
              "scripts/setup installs them (Debian's postgresql).");
    const QString failed = m_server.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestSharedArchiveConnection::connectsOverTls() {
    SharedArchiveConnection connection;
    QCOMPARE(connection.open(settings(PostgresServer::wang), PostgresServer::wang.password),
             QString());
    QVERIFY(connection.isOpen());
    // A parameter is data, however it reads as SQL.
    const QString hostile = u"'); DROP DATABASE samples; -- 样品"_s;
    const QueryResult result =
        connection.exec("SELECT current_user, $1::text, $2::text IS NULL, ssl FROM pg_stat_ssl "
                        "WHERE pid = pg_backend_pid()",
                        {hostile, QString()});
    QVERIFY2(result.ok(), qPrintable(result.problem));
    QCOMPARE(result.rows.size(), std::size_t(1));
    QCOMPARE(result.rows.front(), (QStringList{u"王工"_s, hostile, u"t"_s, u"t"_s}));

    const QueryResult failed = connection.exec("SELECT * FROM no_such_table");
    QCOMPARE(failed.sqlState, u"42P01"_s);
    QVERIFY2(failed.problem.contains(u"no_such_table"_s), qPrintable(failed.problem));
    QVERIFY(connection.isOpen());
}

void TestSharedArchiveConnection::refusals_data() {
    QTest::addColumn<SharedArchiveSettings>("tried");
    QTest::addColumn<QString>("password");
    QTest::addColumn<ServerFailure>("failure");
    QTest::addColumn<QString>("words");

    const SharedArchiveSettings wang = settings(PostgresServer::wang);
    SharedArchiveSettings otherRoot = wang;
    otherRoot.caFile = m_server.otherCaFile();
    QTest::newRow("another root") << otherRoot << PostgresServer::wang.password
                                  << ServerFailure::CertificateUntrusted << u"证书不受信任"_s;
    SharedArchiveSettings otherName = wang;
    otherName.host = u"127.0.0.2"_s;
    QTest::newRow("a name the certificate lacks")
        << otherName << PostgresServer::wang.password << ServerFailure::NameMismatch
        << u"证书不是给 127.0.0.2 的"_s;
    QTest::newRow("wrong password")
        << wang << u"not-Wang-p4ss"_s << ServerFailure::LoginRefused << u"拒绝了用户 王工 的登录"_s;
    QTest::newRow("another's password") << wang << PostgresServer::li.password
                                        << ServerFailure::LoginRefused << u"用户名或密码不对"_s;
    SharedArchiveSettings unknown = wang;
    unknown.userName = u"张三"_s;
    QTest::newRow("unknown login") << unknown << PostgresServer::wang.password
                                   << ServerFailure::LoginRefused << u"拒绝了用户 张三 的登录"_s;
    QTest::newRow("no password") << wang << QString() << ServerFailure::LoginRefused
                                 << u"没有用户 王工 登录共享档案的密码"_s;
    SharedArchiveSettings noDatabase = wang;
    noDatabase.database = u"样品档案"_s;
    QTest::newRow("missing database") << noDatabase << PostgresServer::wang.password
                                      << ServerFailure::DatabaseMissing << u"没有数据库 样品档案"_s;
    SharedArchiveSettings socketFolder = wang;
    socketFolder.host = m_server.folder() + u"/run"_s;
    QTest::newRow("a socket's folder, without TLS")
        << socketFolder << PostgresServer::wang.password << ServerFailure::Other
        << u"应为一台服务器的名称或 IP 地址"_s;
    SharedArchiveSettings nobodyThere = wang;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        nobodyThere.port = probe.serverPort();
    }
    QTest::newRow("nothing listens") << nobodyThere << PostgresServer::wang.password
                                     << ServerFailure::Unreachable << u"服务器没有应答"_s;
    // The server without TLS: its port is known only once it listens.
    SharedArchiveSettings noTls = wang;
    noTls.port = 0;
    QTest::newRow("no TLS") << noTls << PostgresServer::wang.password << ServerFailure::TlsRefused
                            << u"不接受加密连接"_s;
}

void TestSharedArchiveConnection::refusals() {
    QFETCH(SharedArchiveSettings, tried);
    QFETCH(QString, password);
    std::optional<NoTlsServer> noTls;
    if (tried.port == 0) {
        noTls.emplace();
        tried.port = noTls->port();
    }
    SharedArchiveConnection connection;
    const QString problem = connection.open(tried, password);
    QVERIFY2(!problem.isEmpty(), "connected");
    QTEST(connection.failure(), "failure");
    QFETCH(QString, words);
    QVERIFY2(problem.contains(words), qPrintable(problem));
    QVERIFY(!connection.isOpen());
    if (!password.isEmpty())
        QVERIFY2(!problem.contains(password), qPrintable(problem));
    QVERIFY(!connection.exec("SELECT 1").ok());
}

void TestSharedArchiveConnection::noticeArrivesThroughTheEventLoop() {
    SharedArchiveConnection listener;
    SharedArchiveConnection writer;
    QCOMPARE(listener.open(settings(PostgresServer::wang), PostgresServer::wang.password),
             QString());
    QCOMPARE(writer.open(settings(PostgresServer::li), PostgresServer::li.password), QString());
    QCOMPARE(listener.listen(u"样品 requests"_s), QString());
    QSignalSpy notices(&listener, &SharedArchiveConnection::notified);
    QCOMPARE(writer.notify(u"样品 requests"_s, u"新申请 42"_s), QString());
    QVERIFY(notices.wait(60'000));
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.front().at(0).toString(), u"样品 requests"_s);
    QCOMPARE(notices.front().at(1).toString(), u"新申请 42"_s);
    QCOMPARE(notices.front().at(2).toInt(), backendPid(writer));
}

void TestSharedArchiveConnection::lockFreedWhenItsProgramIsKilled() {
    QProcess child;
    child.start(
        QCoreApplication::applicationFilePath(),
        {QString::fromLatin1(holdLock), QString::number(m_server.port()), m_server.caFile()});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(60'000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("held"));

    SharedArchiveConnection connection;
    QCOMPARE(connection.open(settings(PostgresServer::wang), PostgresServer::wang.password),
             QString());
    LockAttempt attempt = connection.tryAdvisoryLock(mailboxLock);
    QCOMPARE(attempt.problem, QString());
    QVERIFY(!attempt.held);

    child.kill();
    QVERIFY(child.waitForFinished());
    // The server ends the dead program's session once it sees its socket closed.
    const QDeadlineTimer deadline(60'000);
    while (!(attempt = connection.tryAdvisoryLock(mailboxLock)).held && !deadline.hasExpired())
        QTest::qWait(50);
    QCOMPARE(attempt.problem, QString());
    QVERIFY(attempt.held);
    QCOMPARE(connection.unlockAdvisory(mailboxLock), QString());
}

void TestSharedArchiveConnection::killedServerNoticedAndReconnected() {
    SharedArchiveConnection listener;
    SharedArchiveConnection writer;
    QCOMPARE(listener.open(settings(PostgresServer::wang), PostgresServer::wang.password),
             QString());
    QCOMPARE(listener.listen(u"requests"_s), QString());
    QSignalSpy lost(&listener, &SharedArchiveConnection::connectionLost);
    QSignalSpy reconnected(&listener, &SharedArchiveConnection::reconnected);

    // Noticed by the socket's notifier, in the event loop, with no statement sent.
    QCOMPARE(m_server.kill(), QString());
    QVERIFY(lost.wait(60'000));
    QVERIFY(listener.isLost());
    QCOMPARE(listener.failure(), ServerFailure::Lost);
    QVERIFY2(listener.lostReason().contains(u"连接断了"_s), qPrintable(listener.lostReason()));
    QCOMPARE(lost.front().at(0).toString(), listener.lostReason());
    QCOMPARE(listener.exec("SELECT 1").problem, listener.lostReason());

    const QString whileDown = listener.reconnect();
    QVERIFY2(whileDown.contains(u"服务器没有应答"_s), qPrintable(whileDown));
    QCOMPARE(listener.failure(), ServerFailure::Unreachable);

    const QString restarted = m_server.start();
    QVERIFY2(restarted.isEmpty(), qPrintable(restarted));
    QCOMPARE(listener.reconnect(), QString());
    QCOMPARE(reconnected.size(), 1);
    QVERIFY(listener.isOpen());
    QCOMPARE(listener.lostReason(), QString());

    // It listens again on what it listened on.
    QSignalSpy notices(&listener, &SharedArchiveConnection::notified);
    QCOMPARE(writer.open(settings(PostgresServer::li), PostgresServer::li.password), QString());
    QCOMPARE(writer.notify(u"requests"_s, u"again"_s), QString());
    QVERIFY(notices.wait(60'000));
    QCOMPARE(notices.front().at(1).toString(), u"again"_s);

    // Noticed by a statement, before the event loop had a turn.
    lost.clear();
    QCOMPARE(m_server.kill(), QString());
    const QueryResult failed = writer.exec("SELECT 1");
    QVERIFY(!failed.ok());
    QVERIFY(writer.isLost());
    QCOMPARE(failed.problem, writer.lostReason());
    QCOMPARE(m_server.start(), QString());
    QCOMPARE(writer.reconnect(), QString());
    QVERIFY(writer.exec("SELECT 1").ok());
}

void TestSharedArchiveConnection::pathCutAndRestored() {
    // A network namespace and nftables need root, unshare and nft; elsewhere the test says so.
    if (geteuid() != 0 || QStandardPaths::findExecutable(u"unshare"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"nft"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"ip"_s).isEmpty())
        QSKIP("Cutting the path needs root, unshare, ip and nft (nftables).");
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(u"unshare"_s, {u"--net"_s, u"--"_s, QCoreApplication::applicationFilePath(),
                               QString::fromLatin1(cutPath)});
    QVERIFY(child.waitForFinished(240'000));
    const QByteArray said = child.readAll();
    if (said.startsWith("unshare: "))
        QSKIP(qPrintable(u"No network namespace can be made here: "_s +
                         QString::fromLocal8Bit(said)));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
}

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], cutPath) == 0) {
        const QString failed = cutAndRestorePath();
        std::fputs(failed.toLocal8Bit().constData(), stdout);
        return failed.isEmpty() ? 0 : 1;
    }
    if (argc == 4 && qstrcmp(argv[1], holdLock) == 0)
        return holdLockUntilKilled(quint16(QByteArray(argv[2]).toUInt()),
                                   QString::fromLocal8Bit(argv[3]));
    TestSharedArchiveConnection test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedarchiveconnection.moc"
