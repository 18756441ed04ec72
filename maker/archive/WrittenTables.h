#pragma once

#include <QString>

#include <optional>

class RequestArchive;

// A file as it was left, told apart from any other version of it without reading it: its size
// and its times of change, to the resolution the file system keeps. An edit, a save from a
// spreadsheet or a copy over it changes one of them.
struct TableFileState {
    qint64 size = -1; // -1: no such file
    qint64 modified = 0;
    qint64 changed = 0;
    bool operator==(const TableFileState&) const = default;
};
TableFileState tableFileState(const QString& path);

// A table written from the archive: the change stamp of what it holds and how many requests,
// the layout it was written in (its writer says what that covers), and its file as the writer
// left it.
struct WrittenTable {
    qint64 stamp = 0;
    qint64 requests = 0;
    QString layout;
    TableFileState file;
};

// What the archive keeps of the tables written from it, one record per file, so that a run that
// finds nothing new can leave a table as it is. The records are the archive's own: a copy of the
// archive restored from a backup brings the records of its own time.
class WrittenTables {
public:
    explicit WrittenTables(RequestArchive& archive) : m_archive(archive) {}

    // The record of the table at `path`; none when there is none (or no longer such a file).
    std::optional<WrittenTable> find(const QString& path);
    // Keeps the record of the table just written at `path`; false when the archive could not be
    // written, and the next run then writes the table again.
    bool record(const QString& path, const WrittenTable& table);

private:
    RequestArchive& m_archive;
};
