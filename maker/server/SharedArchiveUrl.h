#pragma once

#include "maker/server/SharedArchiveSettings.h"

#include <QString>
#include <QStringView>

// The shared archive named on a command line, as libpq's URIs write it:
//   postgresql://王工@db.example.com:5432/samples?sslrootcert=/path/ca.pem&connect_timeout=10
// (postgres:// too; the user name and the database may be percent-encoded). Only what the
// settings hold is taken: sslrootcert (the caFile), connect_timeout, and sslmode if it says
// verify-full, the only mode the archive speaks. A password, in the user part or as a
// parameter, is refused: a command line is seen by every process of the machine and kept in the
// shell's history. The password comes as the mailbox's does.
struct SharedArchiveUrl {
    SharedArchiveSettings settings;
    QString problem; // Chinese; empty when the form is usable
};

// True when `text` is written as a server's address rather than a file's name, so that a caller
// never takes it for a path (and makes a folder named "postgresql:").
bool isSharedArchiveUrl(QStringView text);

// A relative sslrootcert is taken from `workingDir`, as a file named on the command line is.
SharedArchiveUrl parseSharedArchiveUrl(const QString& text, const QString& workingDir);

// The form for `settings`, without a password: what parseSharedArchiveUrl reads back.
QString sharedArchiveUrl(const SharedArchiveSettings& settings);
