#pragma once

#include "mail/MailSettingsFile.h"

#include <QString>
#include <QStringView>

// Which archive a desk works on: the SQLite file on this PC (本机档案, the default) or the team's
// on a PostgreSQL server (共享档案). Kept in archive.ini, beside mailbox.ini:
//   [Archive]
//   place=shared          ; local (also when the file or the key is missing) | shared
//   host=db.example.com
//   port=5432
//   database=samples
//   userName=王工          ; each person a login of their own
//   caFile=               ; optional PEM file of the server's root, relative to the ini's folder
//   timeoutSeconds=10
// The password is never in the file nor in a postgresql://… form: it comes from the environment
// variable below (scripts, tests) or the system's credential store, under credentialKey().
enum class ArchivePlace { Local, Shared };

inline constexpr char sharedArchivePasswordVariable[] = "SAMPLE_ARCHIVE_PASSWORD";
// The credential store's service for the archive's logins, apart from the mailbox's.
inline constexpr char16_t sharedArchiveCredentialService[] = u"sample-request-archive";

struct SharedArchiveSettings {
    QString host;
    int port = 5432;
    QString database;
    QString userName;
    QString caFile; // absolute path; empty: the system's trusted roots
    int timeoutSeconds = 10;

    // What names this login in messages: user@host:port/database.
    QString account() const;
    // Its entry in the credential store: the same login on the same server and database.
    QString credentialKey() const;
};

struct ArchiveChoice {
    ArchivePlace place = ArchivePlace::Local;
    SharedArchiveSettings shared;
    QString problem; // Chinese, naming the file and each problem; empty when usable
};

// A missing file is the local archive, without a problem. `names` words the keys in `problem`
// (sharedArchiveFieldName for the desk; none for a maker editing the file).
ArchiveChoice loadArchiveChoice(const QString& iniPath, IniKeyNames names = nullptr);

// Writes the choice and the server's settings (kept when the place is local, for the next time);
// keys added by hand stay. The file and a folder made for it are the owner's alone. Empty on
// success, otherwise a Chinese text.
QString saveArchiveChoice(const QString& iniPath, ArchivePlace place,
                          const SharedArchiveSettings& shared);

// What the desk's settings call each key (host → 服务器 …); a key without a field keeps its name.
QString sharedArchiveFieldName(QStringView key);
