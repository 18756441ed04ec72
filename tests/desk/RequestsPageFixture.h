#pragma once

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
