#pragma once

#include "maker/archive/RequestFilter.h"

#include <QString>
#include <QStringList>

#include <functional>

// The desk's export: the requests a filter lets through, in the table's order, written as CSV
// or XLSX (by the suffix of the path) a page at a time as they are read, so that years of
// requests are never held at once.
struct RequestExport {
    qint64 written = 0;   // requests in the file
    bool stopped = false; // the export was stopped: no file was written
    QStringList notes;    // as writeXlsx gives them
    QString problem;      // empty on success; then nothing was written either
};

struct RequestExportReport {
    // Requests written so far, of `total` (counted first).
    std::function<void(qint64 written, qint64 total)> progress;
    // Asked before each request; true stops the export and leaves no file.
    std::function<bool()> stopRequested;
};

// Reads the archive at `archivePath` through a connection of its own, so that it may run in a
// thread of its own while the window reads the same archive. The file at `path` is replaced only
// once the new one is complete.
RequestExport exportRequests(const QString& archivePath, const RequestFilter& filter,
                             const QString& path, const RequestExportReport& report);
