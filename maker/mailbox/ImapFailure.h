#pragma once

#include <QString>
#include <QStringView>

struct MailboxSettings;

// Why a session with the mailbox ended before its work was done.
struct ImapFailure {
    enum class Kind {
        None,
        NoConnection,    // the server could not be reached
        Timeout,         // no answer within timeoutSeconds
        TlsFailed,       // no TLS session (a plain server on a TLS port, or the other way)
        Certificate,     // the server's certificate does not verify: detail says why
        StartTlsRefused, // STARTTLS refused or not offered
        Refused,         // the server refused the connection (BYE or NO as its greeting)
        LoginRefused,    // wrong user name or password, or IMAP not enabled for the account
        NoFolder,        // EXAMINE refused: no such folder
        ConnectionLost,  // the connection ended in the middle
        OverBound,       // the server sent more than a bound allows: detail says which
        Protocol,        // an answer that cannot be read: detail says where
        Cancelled,       // ended at the maker's word (a cancel, the window closed, a signal)
    };

    Kind kind = Kind::None;
    QString detail;

    explicit operator bool() const { return kind != Kind::None; }
};

// One Chinese sentence for the maker: what failed, with which server, and what to look at. It
// never holds a password; a server's own text is not shown where it could echo one. What to look
// at is named by `names` (an IniKeyNames, mail/MailSettingsFile.h): mailbox.ini's keys without,
// the fields of the desk's 邮箱设置 with mailboxFieldName.
QString imapFailureText(const ImapFailure& failure, const MailboxSettings& settings,
                        QString (*names)(QStringView key) = nullptr);
