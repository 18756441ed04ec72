/*
 * Runs a private Dovecot IMAP server for tests, with certificate, configuration, passwords and
 * mail all in one folder. start() creates these, launches the daemon and polls both ports until
 * they answer; the destructor stops it again. Mails are added, listed and stripped of their UIDs
 * directly in the maildir, not over IMAP. The uid and gid chosen in the constructor go into the
 * configuration and, when run as root, become the owner of the mail files.
 */
#include "DovecotServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Listening without a port number lets the system choose one; the probe closes on return, which
// leaves the number for the daemon to bind.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs a program to its end; its output is not read, so none of the daemon's can hold it up.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started, so a missing tool gives
    // the same message as a failed one.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return u"%1 %2 failed"_s.arg(program, arguments.join(u' '));
    // An empty string means success, here and in the other functions that return a failure text.
    return {};
}

// Tests the TCP connection only, with neither TLS nor login, and waits at most a second for it.
bool accepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}

} // namespace

DovecotServer::DovecotServer() {
    // Dovecot refuses to read mail as root: the mail user is then nobody.
    m_mailUid = geteuid() == 0 ? 65534 : geteuid();
    m_mailGid = getegid() == 0 ? 65534 : getegid();
}

DovecotServer::~DovecotServer() {
    // Set once the daemon has been launched, so it is also stopped when start() gave up waiting
    // for its ports.
    if (m_running)
        run(u"doveadm"_s, {u"-c"_s, m_dir.filePath(u"dovecot.conf"_s), u"stop"_s});
}

// Subfolders follow the Maildir++ layout: INBOX is the root itself, and a mailbox named Sent would
// be mail/Maildir/.Sent.
QString DovecotServer::maildir(const QString& mailbox) const {
    const QString root = m_dir.filePath(u"mail/Maildir"_s);
    return mailbox == u"INBOX"_s ? root : root + u"/."_s + mailbox;
}

// Without root the mail user is the user running the test, who owns the files already.
QString DovecotServer::ownToMailUser(const QString& path) const {
    if (geteuid() != 0)
        return {};
    return run(u"chown"_s, {u"-R"_s, u"%1:%2"_s.arg(m_mailUid).arg(m_mailGid), path});
}

QString DovecotServer::start() {
    if (!m_dir.isValid())
        return u"no folder"_s;
    // The daemon's processes run as other users: they must reach the folder.
    QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ReadOther |
                                            QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString dir = m_dir.path();
    if (const QString failed =
            run(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-nodes"_s, u"-newkey"_s, u"rsa:2048"_s,
                               u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=localhost"_s, u"-addext"_s,
                               u"subjectAltName=DNS:localhost,IP:127.0.0.1"_s, u"-keyout"_s,
                               dir + u"/key.pem"_s, u"-out"_s, dir + u"/cert.pem"_s});
        !failed.isEmpty())
        return failed;
    for (const QString& part : {u"cur"_s, u"new"_s, u"tmp"_s})
        QDir().mkpath(maildir(u"INBOX"_s) + u'/' + part);
    // Comes after the folders are made, since the recursive chown reaches only what exists.
    if (const QString failed = ownToMailUser(dir + u"/mail"_s); !failed.isEmpty())
        return failed;

    m_implicitPort = freePort();
    m_startTlsPort = freePort();
    QByteArray unprivileged;
    // Without root Dovecot cannot switch to its own internal users, so the current one takes their
    // place.
    if (geteuid() != 0) {
        const QByteArray user = qgetenv("USER");
        unprivileged = "default_internal_user = " + user + "\ndefault_login_user = " + user + '\n';
    }
    const QByteArray d = QFile::encodeName(dir);
    // A less-than sign before a path makes Dovecot take the value from that file. The imaps
    // listener speaks TLS from the start, the imap one begins in plain text and offers STARTTLS.
    // The static userdb gives every login the same uid, gid and home, and first_valid_uid = 0
    // lifts the lower bound on uids.
    const QByteArray config =
        "protocols = imap\nlisten = 127.0.0.1\n" + unprivileged + "base_dir = " + d +
        "/run\nstate_dir = " + d + "/state\nlog_path = " + d + "/dovecot.log\n" +
        "ssl = yes\nssl_cert = <" + d + "/cert.pem\nssl_key = <" + d + "/key.pem\n" +
        "auth_mechanisms = plain login\n"
        // A refused login in one test must not slow the next one down.
        "auth_failure_delay = 0\nlogin_trusted_networks = 127.0.0.0/8\n"
        "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " +
        d + "/passwd\n}\n" +
        "userdb {\n  driver = static\n  args = uid=" + QByteArray::number(m_mailUid) +
        " gid=" + QByteArray::number(m_mailGid) + " home=" + d + "/mail\n}\n" +
        "mail_location = maildir:" + d + "/mail/Maildir\nfirst_valid_uid = 0\n" +
        "service imap-login {\n  inet_listener imap {\n    port = " +
        QByteArray::number(m_startTlsPort) +
        "\n  }\n  inet_listener imaps {\n    port = " + QByteArray::number(m_implicitPort) +
        "\n    ssl = yes\n  }\n}\n";
    if (!writeFile(dir + u"/dovecot.conf"_s, config) ||
        !writeFile(dir + u"/passwd"_s,
                   userName.toUtf8() + ":{PLAIN}" + password.toUtf8() + "::::\n"))
        return u"cannot write the configuration"_s;
    QFile::setPermissions(dir + u"/passwd"_s, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadGroup | QFile::ReadOther);

    if (const QString failed = run(u"dovecot"_s, {u"-c"_s, dir + u"/dovecot.conf"_s});
        !failed.isEmpty())
        return failed;
    m_running = true;
    // It forks and returns before it listens.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (accepts(m_implicitPort) && accepts(m_startTlsPort))
            return {};
        // 200 pauses of 50 ms make ten seconds, plus the time the connection attempts take.
        QTest::qWait(50);
    }
    return u"dovecot does not listen"_s;
}

bool DovecotServer::addMail(const QByteArray& mail, const QString& mailbox) {
    const QString folder = maildir(mailbox);
    if (!QDir(folder).exists()) {
        for (const QString& part : {u"cur"_s, u"new"_s, u"tmp"_s})
            QDir().mkpath(folder + u'/' + part);
    }
    // Written under tmp/, then moved: the server never sees half a mail.
    const QString name = u"%1.M%2.test"_s.arg(1'700'000'000 + m_mails).arg(m_mails);
    // The counter is in both parts of the name, 1700000000.M0.test and then 1700000001.M1.test, so
    // no two mails of this object share a file.
    ++m_mails;
    const QString temporary = folder + u"/tmp/"_s + name;
    // The owner is set before the move, because the server may pick the mail up as soon as it is
    // in new/.
    return writeFile(temporary, mail) && ownToMailUser(temporary).isEmpty() &&
           QFile::rename(temporary, folder + u"/new/"_s + name);
}

// Looks in both folders because the server moves a mail from new/ to cur/ once a client has opened
// the mailbox. The result holds bare file names, without their folder.
QStringList DovecotServer::mailFiles() const {
    QStringList files;
    for (const QString& part : {u"cur"_s, u"new"_s})
        files += QDir(maildir(u"INBOX"_s) + u'/' + part).entryList(QDir::Files);
    return files;
}

// Dovecot keeps its UID list and indexes in these files. Without them it has to number the mails
// afresh, while the mails themselves stay in cur/ and new/.
void DovecotServer::forgetUids() {
    const QString folder = maildir(u"INBOX"_s);
    for (const QString& name : QDir(folder).entryList({u"dovecot*"_s}, QDir::Files))
        QFile::remove(folder + u'/' + name);
}
