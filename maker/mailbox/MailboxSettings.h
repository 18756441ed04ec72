#pragma once

#include "mail/MailTls.h"

#include <QString>
#include <QStringView>

// Where the request mails wait: mailbox.ini, kept by the maker beside their other files.
//   [Mailbox]
//   host=imap.example.com
//   port=993
//   tls=implicit          ; implicit | starttls | none
//   userName=samples@example.com
//   folder=INBOX
//   caFile=               ; optional PEM file, relative to the ini's folder
//   timeoutSeconds=30
// The password is never in the file (see MailboxPassword).
struct MailboxSettings {
    // Implicit (usually port 993, also when tls is left out), StartTls (usually port 143) or
    // None. Auto is mail.ini's alone: the file never gives it, and a session given it all the
    // same requires STARTTLS.
    using Tls = MailTls;

    QString host;
    int port = 993;
    Tls tls = Tls::Implicit;
    QString userName;
    QString folder = QStringLiteral("INBOX");
    // A Sent folder's: the folder the server marks \Sent (SPECIAL-USE) is opened when it marks
    // one, `folder` otherwise. Never set from mailbox.ini.
    bool preferMarkedSent = false;
    QString caFile; // absolute path, or empty
    int timeoutSeconds = 30;

    // What names this mailbox in the archive and in messages: user@host:port.
    QString account() const;
};

// problem is empty when the file is usable; otherwise one Chinese text naming the file and every
// problem found.
struct MailboxSettingsLoad {
    MailboxSettings settings;
    QString problem;
};

// `names` (an IniKeyNames, mail/MailSettingsFile.h) names the keys in `problem`: without, as the
// file writes them, for the collect tool's maker, who edits it; mailboxFieldName for the desk.
MailboxSettingsLoad loadMailboxSettings(const QString& iniPath,
                                        QString (*names)(QStringView key) = nullptr);

// What the desk's 邮箱设置 calls each key of mailbox.ini (host → 服务器 …); a key it has no field
// for keeps its name.
QString mailboxFieldName(QStringView key);
