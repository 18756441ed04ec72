#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL server of the test's own, never the machine's cluster: initdb in a folder of the
// test, the server on a free loopback port (127.0.0.1, and 127.0.0.2 so that a test can reach
// it by a name its certificate lacks), its unix socket inside the folder, TLS with a CA and a
// server certificate (localhost, 127.0.0.1) made by openssl for the test, and pg_hba admitting
// only TLS with scram-sha-256 passwords from loopback — plus the fixture's own administrator over
// that socket. Run as nobody when the test runs as root, since initdb and postgres refuse root.
// Stopped and its folder removed when it goes, however the test ended.
class PostgresServer {
public:
    static inline const QString database = QStringLiteral("samples");
    struct Login {
        QString user;
        QString password;
    };
    static inline const Login wang{QStringLiteral("王工"), QStringLiteral("Wang-p4ss 密码")};
    static inline const Login li{QStringLiteral("李娜"), QStringLiteral("Li-p4ss 'quoted'")};

    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The folder of the server's programs (initdb, pg_ctl, postgres); empty when they are not
    // installed (scripts/setup installs them).
    static QString binaries();

    // Makes the cluster, its certificates, the database and the logins at the first call, then
    // starts the server on the same port and data. Empty when it accepts connections; otherwise
    // what went wrong, with the end of its log.
    QString start();
    // A clean stop (pg_ctl stop -m fast).
    QString stop();
    // SIGKILL to the server and every process of it at once, as a crash or a pulled plug.
    QString kill();

    quint16 port() const { return m_port; }
    QString caFile() const { return m_dir.filePath(QStringLiteral("tls/ca.pem")); }
    // A CA that signed nothing this server shows.
    QString otherCaFile() const { return m_dir.filePath(QStringLiteral("tls/other-ca.pem")); }
    QString folder() const { return m_dir.path(); }

    // Runs SQL as the administrator over the unix socket; empty on success.
    QString administer(const QString& sql) const;

private:
    QString run(const QString& program, const QStringList& arguments, bool asServerUser) const;
    QString initialise();
    QString log() const;
    qint64 postmasterPid() const;

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    bool m_initialised = false;
    bool m_running = false;
};
