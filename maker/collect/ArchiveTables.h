#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class RequestArchive;

// One table the collect tool was asked for.
struct ArchiveTable {
    enum class Outcome {
        Written,   // the file now holds the archive's table
        Unchanged, // the file is the table written last, and the archive has not changed since
        Failed,    // the file is as it was before
    };
    QString path;
    Outcome outcome = Outcome::Failed;
    QString problem;   // Failed: why (Chinese)
    QStringList notes; // Written: as writeXlsx gives them
};

struct ArchiveTables {
    qint64 requests = 0;              // in the archive, and so in each table
    QString problem;                  // the archive could not be read: no table was written
    std::vector<ArchiveTable> tables; // the CSV first, then the XLSX, of those asked for
};

// The table of every request held (RequestTable.h), as CSV and/or XLSX (an empty path for none),
// from one snapshot of the archive, a request at a time as they are read: however many the
// archive holds, no more than one is held at once. A workbook's columns are looked at in a first
// pass over the same snapshot. A table is written only when the archive changed since it was
// last written there (its stamp, which every change of the maker's work raises too), when the
// file is not the one written then (edited, saved again, replaced, removed) or when it would be
// written otherwise (another layout, another time zone); each is written as RequestTableWriter
// does, whole or not at all.
ArchiveTables writeArchiveTables(RequestArchive& archive, const QString& csvPath,
                                 const QString& xlsxPath);
