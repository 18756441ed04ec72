#pragma once

#include <QString>

struct sqlite3;

// Brings a freshly opened archive to the schema this program writes: creates it in an empty
// file, accepts it as it is, or refuses it (another kind of file, or a newer schema). Empty when
// usable; otherwise a Chinese text saying why not.
QString prepareArchiveSchema(sqlite3* db, int schemaVersion);
