#pragma once

#include <QString>
#include <QStringView>

#include <array>

// How a connection to a mail server is encrypted: mail.ini's SMTP and mailbox.ini's IMAP alike.
// The account is never sent in clear except under None. Each file has its own default and takes
// its own values of these (MailSettings, MailboxSettings).
enum class MailTls {
    Auto,     // STARTTLS when offered; otherwise the mail goes without a login (mail.ini only)
    StartTls, // STARTTLS required before the login
    Implicit, // TLS from the first byte
    None,     // clear text, login included: only for a server on the maker's own network
};

// What the files write for each value of tls; they are read without case.
struct TlsName {
    MailTls tls;
    QStringView name;
};
inline constexpr std::array<TlsName, 4> tlsNames{{
    {MailTls::StartTls, u"starttls"},
    {MailTls::Auto, u"auto"},
    {MailTls::Implicit, u"implicit"},
    {MailTls::None, u"none"},
}};

// What a file writes for `tls`.
QString tlsName(MailTls tls);
