#pragma once

#include <QString>

struct SharedArchiveSettings;

// What stopped a connection to the shared archive, as the maker can act on it.
enum class ServerFailure {
    None,
    Unreachable,          // nothing answers at the address, or not in time
    CertificateUntrusted, // the server's certificate is not signed by a trusted root
    NameMismatch,         // the certificate is for another name than the server's
    LoginRefused,         // wrong user name or password, or no login allowed from here
    DatabaseMissing,      // no such database on the server
    TlsRefused,           // the server speaks no TLS
    Lost,                 // the connection broke after it was made
    Other,
};

struct ServerProblem {
    ServerFailure failure = ServerFailure::None;
    QString message; // Chinese, for the maker; empty when there is no failure
};

// libpq's report of a failed connection (PQerrorMessage), which carries the server's own words
// where it sent any: sorted into a failure, then told in Chinese with those words bounded and
// their control characters visible. libpq never puts the password into it.
ServerProblem connectionProblem(const SharedArchiveSettings& settings, const QString& report);

// The connection broke: the same words after what the maker is told.
ServerProblem lostConnection(const SharedArchiveSettings& settings, const QString& report);
