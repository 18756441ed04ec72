#pragma once

#include <QString>

struct sqlite3;

// Brings a freshly opened archive to the schema this program writes: creates it in an empty
// file, upgrades an older one, accepts it as it is, or refuses it (another kind of file, a newer
// schema, or one opened `readOnly` that needs a change). Whatever the file holds is read again
// inside the transaction that changes it, so that programs opening one archive at the same
// moment make or upgrade it once. Empty when usable; otherwise a Chinese text saying why not.
QString prepareArchiveSchema(sqlite3* db, int schemaVersion, bool readOnly);

// The search index holds the times as the table shows them, in the local time zone of the program
// that stored them. Indexes every request again when this program's zone shows the times
// otherwise (the computer's zone changed since). False when it could not (the file may not be
// written, or is in use): the search then finds the times as they were shown before.
bool indexInLocalTime(sqlite3* db);

// The statement that adds the requests stored as mails ?1 to ?2 (their follow-up rows made) to the
// search index, by the program that stores them, once per batch.
QByteArray searchIndexFeed();
