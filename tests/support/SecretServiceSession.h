#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A session bus of the test's own (Linux), with no service it may start by itself: no Secret
// Service until keyring() starts gnome-keyring on it, keeping its keyrings in a folder of the
// test's own. tests/maker/mailbox/keychain_session.py serves it. It ends after the test's process:
// GLib ends a process whose session bus goes away, so the bus waits for the end of its standard
// input, which comes when the process's last file closes.
class SecretServiceSession {
public:
    SecretServiceSession();
    ~SecretServiceSession() = default;
    SecretServiceSession(const SecretServiceSession&) = delete;
    SecretServiceSession& operator=(const SecretServiceSession&) = delete;

    // Starts the bus; empty when it is up, otherwise what went wrong.
    QString start();
    // DBUS_SESSION_BUS_ADDRESS for the test's process and the programs it starts.
    QByteArray address() const { return m_address; }

    // A Secret Service on the bus, with no keyring in it yet: saving fails there as on a system
    // where the daemon runs but no keyring was ever made.
    QString keyring();
    // The login keyring made (with an empty password) and unlocked.
    QString unlock();

private:
    QString command(const QByteArray& line);

    QTemporaryDir m_dir;
    QProcess* m_session = new QProcess; // left running: see above
    QByteArray m_address;
};
