#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class RequestArchive;

// What reading mail files into the archive did.
struct MailFileImport {
    int mails = 0;       // mails read
    int requests = 0;    // requests among them, copies of one mail once
    int newRequests = 0; // of them, new to the archive
    int skipped = 0;     // other mails, the check tool's test mails included
    bool cancelled = false;
    QStringList problems;   // one line per mail or file that could not be read
    QStringList warnings;   // what to look at in what was read
    QString archiveProblem; // nothing was stored when set
};

// Reads the mail files and folders (.eml, mbox, Maildir, as RequestCollector does) and stores
// their requests in the archive in one transaction. `progress` hears how many mails were read;
// a cancel stops before the next mail and stores what was read. What the collect command and the
// desk's “导入邮件文件…” both do.
MailFileImport importMailFiles(const QStringList& paths, RequestArchive& archive,
                               const std::function<void(int mails)>& progress = {},
                               const std::atomic<bool>* cancel = nullptr);
