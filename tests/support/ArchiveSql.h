#pragma once

#include <QFile>
#include <QString>

#include <sqlite3.h>

// Runs SQL on an archive behind its program's back, as another program or an older version
// would; false when it could not.
inline bool executeOnArchive(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}
