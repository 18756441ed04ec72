#pragma once

#include "maker/mailbox/ImapFailure.h"
#include "maker/mailbox/ImapStage.h"
#include "maker/mailbox/MailboxSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ImapCancel;

// A mail of the folder: its UID and the size the server gives for it.
struct MailboxMessage {
    quint32 uid = 0;
    qint64 size = 0;
};

// A read-only session with the request mailbox over libetpan's mailimap: the folder is opened
// with EXAMINE and bodies are fetched with BODY.PEEK[], so no flag changes, and nothing is ever
// stored, copied, moved or expunged. The one exception is a session of its own, appendSeen(),
// which puts a copy of a mail the desk sent into the folder and touches nothing else. Certificates
// are checked before the login; every byte the server sends passes a bound on lines and literals
// before the library parses it, and every answer is bounded in bytes, in responses and in time as a
// whole (the time limit, plus what its bytes may take on a slow line). A cancel, from any thread,
// ends the connection at once.
class ImapReader {
public:
    // A mail larger than this is not fetched (the maker is told): no request mail comes near it.
    static constexpr qint64 maxMailSize = 32 * 1024 * 1024;
    // Longer than any line an IMAP server sends when it answers our commands.
    static constexpr qint64 maxLineLength = 1024 * 1024;

    // `cancel`, when given, outlives the reader.
    explicit ImapReader(MailboxSettings settings, ImapCancel* cancel = nullptr);
    ~ImapReader();
    ImapReader(const ImapReader&) = delete;
    ImapReader& operator=(const ImapReader&) = delete;

    // Connects, checks the certificate, logs in and opens the folder read-only. The password is
    // used for the login and forgotten.
    ImapFailure open(QString password);
    // Instead of open(): connects and logs in the same way, then puts `message` (CR LF lines)
    // into the folder marked \Seen (APPEND), so that the account's mail programs show a mail the
    // desk sent among those sent. No folder is opened, nothing else is changed.
    ImapFailure appendSeen(QString password, const QByteArray& message);
    // Told of each stage open() reaches, in the thread that calls it.
    void setStageListener(std::function<void(ImapStage)> listener) {
        m_stageListener = std::move(listener);
    }

    quint32 uidValidity() const { return m_uidValidity; }
    // The UID the next mail will get: every mail now in the folder has a lower one.
    quint32 uidNext() const { return m_uidNext; }
    quint32 messageCount() const { return m_messageCount; }

    // The mails with a UID from firstUid on, ascending.
    ImapFailure list(quint32 firstUid, std::vector<MailboxMessage>& messages);

    // Fetches the bodies of the given mails with their INTERNALDATE; each one that arrives goes
    // to `received`, with the moment the server received it in UTC (invalid when the server gave
    // none it could read). A body for a UID not asked for is dropped.
    using Receiver = std::function<void(quint32 uid, QByteArray mail, QDateTime arrived)>;
    ImapFailure fetch(const std::vector<MailboxMessage>& messages, const Receiver& received);

    struct Session;

private:
    // Connection, TLS with its certificate check, and LOGIN: what open() and appendSeen() share.
    ImapFailure logIn(QString password);

    MailboxSettings m_settings;
    ImapCancel* m_cancel;
    std::function<void(ImapStage)> m_stageListener;
    std::unique_ptr<Session> m_session;
    quint32 m_uidValidity = 0;
    quint32 m_uidNext = 0;
    quint32 m_messageCount = 0;
};
