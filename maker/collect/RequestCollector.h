#pragma once

#include "maker/archive/ReceivedRequest.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

// Reads request mails from files and folders with GMime and keeps the requests found. A mail is
// a request when its subject starts with "样品申请-" and its body with the line "样品申请"; a
// mail that has one of the two but cannot be read as a request is a problem, never dropped
// silently. Other mails are counted and skipped, and so are the check tool's test mails.
class RequestCollector {
public:
    RequestCollector();

    // A mail file (.eml or any other name), an mbox file, a folder of those (subfolders
    // included) or a Maildir folder.
    void addPath(const QString& path);
    // One mail held in memory; origin names it in problems.
    void addMessage(const QByteArray& mail, const QString& origin);
    // `progress` hears how many mails were read, after each one; once `cancel` holds true the
    // reading stops before the next mail, and what was read stays.
    void watch(std::function<void(int mails)> progress, const std::atomic<bool>* cancel = nullptr);
    bool stopped() const { return m_cancel && *m_cancel; }

    // One row per request, sorted by date (mails without one last), in the order read where
    // dates are equal. Copies of one mail (the same Message-ID and the same content) make one
    // row; mails that share a Message-ID but differ each make a row, and a warning. Each row's
    // origin is the file it was read from (`origin` of addMessage), its archive columns empty.
    std::vector<ReceivedRequest> rows() const;

    // One line per problem: where, then why (Chinese).
    const QStringList& problems() const { return m_problems; }
    // One line per thing the maker should look at that did not stop a mail from being read.
    const QStringList& warnings() const { return m_warnings; }
    int mailCount() const { return m_mails; }
    // Requests read, copies of one mail included.
    int requestCount() const { return int(m_requests.size()) + m_copies; }
    int skippedCount() const { return m_skipped; }
    // Mails the check tool sent to try the settings out, left out like other mails.
    int testMailCount() const { return m_testMails; }

private:
    friend struct ParsedMail;

    void addFile(const QString& path);
    void addFolder(const QString& path);
    void addMaildir(const QString& path);
    void addMbox(const QString& path);
    void problem(const QString& origin, const QString& why);
    void addRequest(ReceivedRequest request);
    bool isRegularFile(const QFileInfo& info);

    std::vector<ReceivedRequest> m_requests;                // copies of one mail left out
    QHash<QString, std::vector<std::size_t>> m_byMessageId; // indexes into m_requests
    int m_copies = 0;
    QStringList m_problems;
    QStringList m_warnings;
    int m_mails = 0;
    int m_skipped = 0;
    int m_testMails = 0;
    std::function<void(int)> m_progress;
    const std::atomic<bool>* m_cancel = nullptr;
};
