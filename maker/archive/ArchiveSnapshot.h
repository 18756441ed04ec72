#pragma once

#include "maker/archive/ReceivedRequest.h"

#include <QString>

#include <functional>

class RequestArchive;

// The archive as it stands at one moment, read in one transaction: however long the reading
// takes and whatever another program stores meanwhile, every pass over it sees the same
// requests, and its change stamp is that of what is read. It only reads, so it holds back no
// writer (the archive keeps a write-ahead log).
class ArchiveSnapshot {
public:
    explicit ArchiveSnapshot(RequestArchive& archive);
    ~ArchiveSnapshot() { end(); }
    ArchiveSnapshot(const ArchiveSnapshot&) = delete;
    ArchiveSnapshot& operator=(const ArchiveSnapshot&) = delete;

    // Empty while the archive can be read; otherwise a Chinese text saying why not.
    const QString& problem() const { return m_problem; }
    // The archive's change stamp (RequestWork::changeStamp) as this snapshot reads it.
    qint64 stamp() const { return m_stamp; }

    // Hands every request held to `take`, one at a time, in the order of
    // RequestArchive::requests() (by date, mails without one last, then in the order read),
    // without the count of the customer's other requests; none is held after `take` returns.
    // False when `take` said stop, or when the reading failed (problem()).
    bool eachRequest(const std::function<bool(const ReceivedRequest&)>& take);

    // Ends the reading, before the destructor would: a write on the same connection waits for
    // no snapshot of its own.
    void end();

private:
    RequestArchive& m_archive;
    bool m_open = false;
    qint64 m_stamp = 0;
    QString m_problem;
};
