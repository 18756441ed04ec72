#pragma once

#include <QString>

// The maker's code-signing certificate: a PKCS#12 file and its password, and optionally an
// RFC 3161 time-stamp server, so that signatures stay valid after the certificate expires.
struct SigningIdentity {
    QString pkcs12;
    QString password; // never written to a file, a log or a command line
    QString timestampUrl;
    QString description = QStringLiteral("Norvane-样品申请"); // shown by Windows' consent dialog
};

// Signs a Windows executable or DLL in place (Authenticode, SHA-256) with osslsigncode: on Linux
// Debian's program, which reads the password from a pipe; on Windows osslsigncode's own code
// inside this process (built in by scripts/windows), as no file or command line may carry the
// password there. Empty on success, otherwise a Chinese text with osslsigncode's own words.
QString signExecutable(const QString& path, const SigningIdentity& identity);

// Whether this build can sign at all (on Windows only when osslsigncode was built in).
bool canSign();
