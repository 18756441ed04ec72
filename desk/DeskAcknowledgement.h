#pragma once

#include "maker/run/WorkerRun.h"

#include <QObject>
#include <QString>

// The acknowledgement after each reading of the mailbox, when the maker turned it on (桌面设置):
// the reply account's password from the credential store (never asked: no reading waits on the
// maker), then acknowledgeNewRequests on a thread of its own over a connection of its own to the
// archive. A reading that ends while one runs leaves the next one to the reading after it.
class DeskAcknowledgement final : public QObject {
    Q_OBJECT

public:
    DeskAcknowledgement(QString archivePath, QString mailboxIniPath, QObject* parent = nullptr);

    void afterReading();
    bool isRunning() const { return m_busy; }

Q_SIGNALS:
    // What the maker is told, in Chinese: what went out, what failed and why.
    void reported(const QString& text);

private:
    QString m_archivePath;
    QString m_mailboxIniPath;
    bool m_busy = false;
    WorkerRun m_run; // last: it waits for the thread before the rest goes
};
