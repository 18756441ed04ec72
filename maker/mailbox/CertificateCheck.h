#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Checks the certificate chain a server showed in its TLS handshake (DER, its own certificate
// first) for the host name the maker configured: it must lead to a certificate of the system's
// trust store or of caFile (a PEM file; empty for none), be valid now and name the host (or, for
// an address, hold it). Empty when it does; otherwise a Chinese text saying why not.
//
// The IMAP library's TLS leaves the peer unchecked; the handshake already proved that the server
// holds the key of the certificate it showed, so checking that chain before anything is sent is
// the whole of the check.
QString checkServerCertificate(const std::vector<QByteArray>& chain, const QString& host,
                               const QString& caFile);
