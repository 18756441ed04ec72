#pragma once

#include <QString>

struct sqlite3;

// Brings a freshly opened archive to the schema this program writes: creates it in an empty
// file, accepts it as it is, or refuses it (another kind of file, or a newer schema). Empty when
// usable; otherwise a Chinese text saying why not.
QString prepareArchiveSchema(sqlite3* db, int schemaVersion);

// The search index holds the times as the table shows them, in the local time zone of the program
// that stored them. Indexes every request again when this program's zone shows the times
// otherwise (the computer's zone changed since). False when it could not (the file may not be
// written, or is in use): the search then finds the times as they were shown before.
bool indexInLocalTime(sqlite3* db);
