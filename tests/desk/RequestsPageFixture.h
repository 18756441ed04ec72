#pragma once

#include "DovecotServer.h"
#include "desk/RequestsPage.h"
#include "support/OwnUserFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A requests page over requests.sqlite and mailbox.ini in `folder`, with the per-user folders
// (XDG_*) there too, shown at the size the desk gives it; none when it was not shown.
inline std::unique_ptr<RequestsPage> showRequestsPage(const QTemporaryDir& folder,
                                                      MessageBoxes& boxes) {
    useOwnUserFolders(folder.path());
    auto page = std::make_unique<RequestsPage>(
        RequestsPageEnvironment{&boxes, folder.filePath(QStringLiteral("requests.sqlite")),
                                folder.filePath(QStringLiteral("mailbox.ini"))});
    page->resize(1366, 740);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        return nullptr;
    return page;
}

// mailbox.ini at `path` for the Dovecot's mailbox over implicit TLS, its certificate trusted.
inline bool writeDovecotMailboxIni(const QString& path, const DovecotServer& dovecot) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(QStringLiteral("[Mailbox]\nhost=localhost\nport=%1\ntls=implicit\n"
                                     "userName=%2\ncaFile=%3\n")
                          .arg(dovecot.implicitPort())
                          .arg(DovecotServer::userName, dovecot.caFile())
                          .toUtf8()) > 0;
}
