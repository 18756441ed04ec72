#pragma once

#include "request/RequestMail.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// One request recovered from a mail.
struct CollectedRequest {
    QDateTime sent; // the mail's Date; invalid when it has none
    // Where an answer goes: the Reply-To address, else the From address.
    QString replyAddress;
    QString messageId;
    RequestTexts texts;
    QString origin; // where it was read, for messages about it
};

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

    // One row per request: the first of those sharing a Message-ID, sorted by date (mails
    // without one last), in the order read where dates are equal.
    std::vector<CollectedRequest> rows() const;

    // One line per problem: where, then why (Chinese).
    const QStringList& problems() const { return m_problems; }
    int mailCount() const { return m_mails; }
    // Requests read, duplicates included.
    int requestCount() const { return int(m_requests.size()); }
    int skippedCount() const { return m_skipped; }
    // Mails the check tool sent to try the settings out, left out like other mails.
    int testMailCount() const { return m_testMails; }

private:
    friend struct MailReading;

    void addFile(const QString& path);
    void addFolder(const QString& path);
    void addMaildir(const QString& path);
    void addMbox(const QString& path);
    void problem(const QString& origin, const QString& why);

    std::vector<CollectedRequest> m_requests;
    QStringList m_problems;
    int m_mails = 0;
    int m_skipped = 0;
    int m_testMails = 0;
};
