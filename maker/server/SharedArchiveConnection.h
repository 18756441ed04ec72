#pragma once

#include "maker/server/ServerFailure.h"
#include "maker/server/SharedArchiveSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QSocketNotifier;
struct pg_conn;

// What a statement gave: its rows as text (a NULL as a null QString), or why it failed.
struct QueryResult {
    QString problem;  // Chinese, with the server's words bounded; empty on success
    QString sqlState; // the server's five-character code of a failed statement, else empty
    std::vector<QStringList> rows;
    int affectedRows = 0;

    bool ok() const { return problem.isEmpty(); }
};

struct LockAttempt {
    bool held = false;
    QString problem; // empty when the server answered (held or not)
};

// One connection to the shared archive over libpq, in the thread that made it. It speaks only
// TLS with the server's certificate and name verified (sslmode=verify-full) against the caFile or
// the system's roots, gives up after the settings' time-out, and never pastes a value into SQL:
// every parameter is bound.
//
// Change notices (LISTEN/NOTIFY) arrive through a socket notifier on the connection's socket,
// in the event loop, without polling. A connection that breaks — the notifier finds the socket
// closed, or a statement fails with the connection gone — is noticed at once: connectionLost()
// with the reason, isLost() true, every statement refused until reconnect(). open() and
// reconnect() wait for the server, at most the settings' time-out.
class SharedArchiveConnection : public QObject {
    Q_OBJECT

public:
    explicit SharedArchiveConnection(QObject* parent = nullptr);
    ~SharedArchiveConnection() override;

    // Connects as settings.userName with `password`, which is kept (in memory only) for
    // reconnect(). Empty on success, otherwise the message of failure(), which names the cause.
    QString open(const SharedArchiveSettings& settings, QString password);
    void close();

    bool isOpen() const;
    bool isLost() const { return m_lost; }
    ServerFailure failure() const { return m_failure; }
    // Why the connection broke, for the maker; empty while it holds.
    QString lostReason() const { return m_lostReason; }
    const SharedArchiveSettings& settings() const { return m_settings; }

    // Connects again with the same settings and password, listens again on every channel it
    // listened on, and says reconnected(). Advisory locks did not survive the break: the server
    // freed them with the old session, so a caller takes them again.
    QString reconnect();

    // `sql` with $1, $2 … bound to `parameters` (a null QString binds NULL), as text.
    QueryResult exec(const char* sql, const QStringList& parameters = {});

    // LISTEN on a channel, its name quoted by libpq; notices then come as notified().
    QString listen(const QString& channel);
    // pg_notify with both bound: delivered to every listener when the transaction commits.
    QString notify(const QString& channel, const QString& payload);

    // pg_try_advisory_lock: held until unlocked or the session ends, however it ends.
    LockAttempt tryAdvisoryLock(qint64 key);
    QString unlockAdvisory(qint64 key);

Q_SIGNALS:
    void notified(const QString& channel, const QString& payload, int senderPid);
    void connectionLost(const QString& reason);
    void reconnected();

private:
    QString connect();
    void readSocket();
    void deliverNotifications();
    void noticeLoss(const QString& report);
    void forget();

    SharedArchiveSettings m_settings;
    QString m_password;
    pg_conn* m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QStringList m_channels;
    ServerFailure m_failure = ServerFailure::None;
    QString m_lostReason;
    bool m_lost = false;
};
