#pragma once

#include "maker/archive/ReceivedRequest.h"
#include "tools/common/TerminalStream.h"

#include <QString>
#include <QStringList>

#include <vector>

// A run of the collect tool that keeps what it reads in the archive and writes the table from
// it: mail files, the request mailbox, or both.
struct ArchiveRunOptions {
    QStringList inputs;  // mail files and folders
    QString mailboxIni;  // empty: no mailbox
    QString archivePath; // empty: the default archive
    bool rememberPassword = false;
    QString csvPath;  // empty: no CSV
    QString xlsxPath; // empty: no XLSX
};

// The exit status: 0 when everything was read and written, 1 when a mail, the mailbox or an
// output failed (what was read is kept), 2 when the run could not start (settings, password).
int runWithArchive(const ArchiveRunOptions& options);

// Writes the table to each path given (empty for none), saying on err what was written; false
// when an output failed.
bool writeRequestTables(TerminalStream& err, const QString& csvPath, const QString& xlsxPath,
                        const std::vector<ReceivedRequest>& rows);
