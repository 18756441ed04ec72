/*
 * Runs a session bus in a helper process and talks to it line by line. start() writes the bus
 * configuration, launches the Python script under dbus-run-session and takes the first line it
 * prints as the bus address. keyring() and unlock() then go through command(), which sends one
 * line and waits for one line back, so start() must have succeeded first. Failures come back as
 * text, success as an empty string.
 */
#include "support/SecretServiceSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace {

// A session bus without service folders: nothing is started on demand, not even the system's
// own gnome-keyring.
constexpr char busConfiguration[] = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Bounds each single wait for output, not a whole call.
constexpr int answerMs = 60'000;

} // namespace

SecretServiceSession::SecretServiceSession() = default;

QString SecretServiceSession::start() {
    if (!m_dir.isValid())
        return u"no temporary folder"_s;
    const QString configuration = m_dir.filePath(u"bus.conf"_s);
    QFile file(configuration);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QString::fromLatin1(busConfiguration).arg(m_dir.path()).toUtf8()) < 0)
        return u"cannot write %1"_s.arg(configuration);
    file.close();

    // The keyring daemon keeps its keyrings and sockets here, never in the user's folders.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, m_dir.path());
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = m_dir.filePath(QString::fromLatin1(variable));
        QDir().mkpath(folder);
        // XDG_RUNTIME_DIR must by its specification be open to its owner alone; the other folders
        // get the same mode.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(variable), folder);
    }
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    m_session->setProcessEnvironment(environment);
    // Standard output carries the address and the answers, so warnings go to session.log, where
    // they cannot be mistaken for either.
    m_session->setProcessChannelMode(QProcess::SeparateChannels);
    m_session->setStandardErrorFile(m_dir.filePath(u"session.log"_s));
    m_session->start(u"dbus-run-session"_s,
                     {u"--config-file="_s + configuration, u"--"_s, u"/usr/bin/python3"_s,
                      QStringLiteral(KEYCHAIN_SESSION_SCRIPT), u"serve"_s});
    if (!m_session->waitForStarted(answerMs))
        return u"dbus-run-session did not start: %1"_s.arg(m_session->errorString());
    // Output can arrive in pieces: only a complete line ends the wait, while a timeout or the end
    // of the process fails it.
    while (!m_session->canReadLine())
        if (!m_session->waitForReadyRead(answerMs))
            return u"no session bus address"_s;
    m_address = m_session->readLine().trimmed();
    if (!m_address.startsWith("unix:"))
        return u"no session bus address: %1"_s.arg(QString::fromUtf8(m_address));
    return {};
}

QString SecretServiceSession::keyring() {
    return command("keyring");
}

QString SecretServiceSession::unlock() {
    return command("unlock");
}

// For "keyring" the one good answer is "keyring ready"; any other line is returned as the error,
// after the command's name.
QString SecretServiceSession::command(const QByteArray& line) {
    m_session->write(line + '\n');
    while (!m_session->canReadLine())
        if (!m_session->waitForReadyRead(answerMs))
            return u"no answer to %1"_s.arg(QString::fromLatin1(line));
    const QByteArray answer = m_session->readLine().trimmed();
    if (answer != line + " ready")
        return u"%1: %2"_s.arg(QString::fromLatin1(line), QString::fromUtf8(answer));
    return {};
}
