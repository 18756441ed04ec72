#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The per-user folders (XDG data, config, cache and state) in `root`, the test's own: what the
// program keeps for its user never lands in the user's real folders.
inline void useOwnUserFolders(const QString& root) {
    for (const char* variable :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = QDir(root).filePath(QString::fromLatin1(variable));
        QDir().mkpath(folder);
        qputenv(variable, QFile::encodeName(folder));
    }
}

// No session bus is reachable: the credential store is never the user's.
inline void useNoSessionBus(const QString& root) {
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(QDir(root).filePath(QStringLiteral("no-bus"))));
}
