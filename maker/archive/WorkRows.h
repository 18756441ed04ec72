#pragma once

#include "maker/archive/RequestWork.h"
#include "maker/archive/SqliteStatement.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

// What the archive's writers of the maker's work share: its transaction and its history rows.

// A maker's change is typed once and read from nowhere else, unlike a batch of mails, which the
// next run would fetch again: it is synced to the disk before the call returns, so that neither a
// killed program nor a power cut loses it. The connection goes back to the archive's usual
// syncing afterwards.
class WorkTransaction {
public:
    explicit WorkTransaction(sqlite3* db) : m_db(db) {
        Statement level(db, "PRAGMA synchronous");
        m_synchronous = level.step() == SQLITE_ROW ? level.number(0) : -1;
        sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        m_open = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WorkTransaction() {
        if (m_open)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (m_synchronous >= 0)
            sqlite3_exec(m_db,
                         ("PRAGMA synchronous = " + QByteArray::number(m_synchronous)).constData(),
                         nullptr, nullptr, nullptr);
    }
    WorkTransaction(const WorkTransaction&) = delete;
    WorkTransaction& operator=(const WorkTransaction&) = delete;

    bool isOpen() const { return m_open; }
    bool commit() {
        m_open = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK;
        return !m_open;
    }

private:
    sqlite3* m_db;
    qint64 m_synchronous = -1;
    bool m_open = false;
};

// Adds a line to a request's history, inside the caller's transaction.
bool addHistory(sqlite3* db, qint64 id, const QString& at, const QString& who,
                HistoryEntry::Kind kind, const QString& before, const QString& after,
                const QString& detail = {});
// The same with `insert`, a statement of historyInsert prepared once for many lines.
extern const QByteArray historyInsert;
bool addHistory(Statement& insert, qint64 id, const QString& at, const QString& who,
                HistoryEntry::Kind kind, const QString& before, const QString& after,
                const QString& detail = {});
