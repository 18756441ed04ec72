#pragma once

#include "maker/archive/ReceivedRequest.h"
#include "maker/archive/RequestFilter.h"
#include "maker/archive/StatisticsRow.h"
#include "request/RequestMail.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

// A mail as it is written into the archive: its record, with the bytes it was fetched as.
struct ArchiveMail {
    ReceivedRequest request;
    // Empty for a mail left in the mailbox for its size, and for a request read from a file: the
    // file stays with the maker, and an mbox does not give its mails' bytes apart.
    QByteArray raw;
    qint64 size = 0;
};

// How far a mailbox folder has been read.
struct FolderState {
    quint32 uidValidity = 0;
    quint32 lastUid = 0; // every UID up to this one is in the archive
};

// Every mail the collect tool has read, in one SQLite file: the raw mail, where it came from, its
// Message-ID and content hash, and its reading. Each batch is stored in one transaction together
// with the folder's new state, so a run killed at any moment leaves the archive as it was after
// the last whole batch, and the next run goes on from there: no gap, no mail twice.
class RequestArchive {
public:
    // The schema this program writes. An archive of a newer version is refused, never changed.
    static constexpr int schemaVersion = 4;

    RequestArchive() = default;
    RequestArchive(const RequestArchive&) = delete;
    RequestArchive& operator=(const RequestArchive&) = delete;
    ~RequestArchive();

    // requests.sqlite in the collect command's application-data folder, for the command and the
    // desk alike.
    static QString defaultPath();

    // Opens the archive, creating it (and its folder) when missing, the owner's alone (a file
    // made before, readable by others, is made so now). Several programs may open, create or
    // upgrade one archive at the same moment. An archive that cannot be written (the file, or
    // its folder) opens for reading: see isWritable(). Empty when usable; otherwise a Chinese
    // text saying why not.
    QString open(const QString& path);
    // The file given to open().
    const QString& filePath() const { return m_path; }
    // False for an archive opened for reading only: storing into it fails, and readOnlyNote()
    // tells the maker why.
    bool isWritable() const { return !m_readOnly; }
    // What the maker is told about an archive that cannot be written (Chinese); empty for one
    // that can.
    QString readOnlyNote() const;
    // Stops the statement running in another thread at its next step: it fails, and the
    // connection stays usable. For a reading whose answer is no longer wanted.
    void interrupt();

    std::optional<FolderState> folderState(const QString& mailbox, const QString& folder);

    struct StoreResult {
        int added = 0;        // mails new to the archive
        int newRequests = 0;  // of them, requests
        int copies = 0;       // mails the archive held already (same content or same request)
        QStringList warnings; // a Message-ID shared by different requests
        QString problem;      // nothing was stored when set
    };
    // Stores a batch and, when given, the folder's new state in one transaction. A mail already
    // held (the same content, or the same Message-ID with the same reading) is not stored again.
    // Each new request gets its follow-up row in the same transaction (RequestIntake.h): its
    // reference number, state 新申请, its arrival and its customer's keys.
    StoreResult store(const std::vector<ArchiveMail>& mails, const MailOrigin* folder = nullptr,
                      const FolderState* state = nullptr);

    // Every request held, by date (mails without one last), then in the order read; these and the
    // table's rows carry their follow-up row (`progress`, `arrived`).
    std::vector<ReceivedRequest> requests(QString* problem = nullptr);
    qint64 mailCount();

    // The desk's table: the requests the filter lets through, newest first (mails without a date
    // last), a page at a time. Each call reads what the archive holds now, so rows stored by a
    // run in another thread or program since appear.
    qint64 countRequests(const RequestFilter& filter, QString* problem = nullptr);
    // At most `limit` requests (all for a negative one) from the one after `after` on, or from
    // the newest without it. A search found in many requests is read by testing them newest
    // first until the page is full, so that its cost stays that of a page, not of every match.
    std::vector<ReceivedRequest> requestRows(const RequestFilter& filter,
                                             const ReceivedRequest* after, qint64 limit,
                                             QString* problem = nullptr);
    // How many requests the filter lets through in each state, its own `states` aside (for the
    // state filter's counts); a state without one is left out. One grouped query.
    std::vector<std::pair<RequestState, qint64>> stateCounts(const RequestFilter& filter,
                                                             QString* problem = nullptr);
    // Each request the filter lets through, in no order, handed to `take` as the statistics read
    // it: one pass over the rows (StatisticsRows.cpp). False when the archive could not be read.
    bool statisticsRows(const RequestFilter& filter,
                        const std::function<void(const StatisticsRow&)>& take,
                        QString* problem = nullptr);
    // The requests still waiting for a first contact 24 hours after arrival at `now`.
    qint64 overdueCount(const QDateTime& now, QString* problem = nullptr);
    // The different values of a field among the requests held (a province, a model), sorted.
    QStringList requestValues(const RequestField& field);
    // The request stored under `id` with its follow-up row; nothing when the archive holds no
    // request under it (problem set when it could not be read).
    std::optional<ReceivedRequest> request(qint64 id, QString* problem = nullptr);
    // The mail as it was fetched; empty when the archive has no bytes of it (read from a file).
    QByteArray rawMail(qint64 id);
    // The request no longer counts as new; false when the archive could not be written.
    bool markSeen(qint64 id);
    // Every request no longer counts as new (全部标为已读); false when the archive could not be
    // written.
    bool markAllSeen();

    // What a reading brought: the mail table's last id before it (0 for an empty archive), then
    // the newest request stored after that mail, by any program (StoredSince.cpp).
    qint64 lastStoredMailId(QString* problem = nullptr);
    std::optional<ReceivedRequest> newestStoredAfter(qint64 mailId, QString* problem = nullptr);

private:
    friend class RequestWork;

    // `table`: the mail table, with the way SQLite may read it.
    std::vector<ReceivedRequest> readRows(const QByteArray& table, const QByteArray& condition,
                                          const QStringList& values, qint64 limit,
                                          QString* problem);
    QString failure(const QString& doing) const;
    QString path() const;

    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_readOnly = false;
};
