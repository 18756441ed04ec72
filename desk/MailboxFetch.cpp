#include "desk/MailboxFetch.h"

#include "maker/archive/RequestArchive.h"
#include "maker/mailbox/ImapCancel.h"
#include "maker/mailbox/MailboxPassword.h"
#include "maker/mailbox/MailboxSettings.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

using namespace Qt::StringLiterals;

MailboxFetch::MailboxFetch(QObject* parent) : QObject(parent) {
    qRegisterMetaType<MailboxCollection>();
}

MailboxFetch::~MailboxFetch() {
    if (m_thread) {
        // The window goes while mails arrive: the connection ends now, what arrived is stored.
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

void MailboxFetch::cancel() {
    if (m_cancel)
        m_cancel->cancel();
}

bool MailboxFetch::start(const QString& iniPath, const QString& archivePath) {
    if (m_thread)
        return false;
    m_cancel = std::make_shared<ImapCancel>();
    m_thread = QThread::create([this, iniPath, archivePath, cancel = m_cancel] {
        MailboxCollection collection;
        QString problem;
        auto finish = [&] {
            QMetaObject::invokeMethod(
                this,
                [this, collection, problem] {
                    m_thread->wait();
                    delete m_thread;
                    m_thread = nullptr;
                    Q_EMIT finished(collection, problem);
                },
                Qt::QueuedConnection);
        };
        const MailboxSettingsLoad load = loadMailboxSettings(iniPath, mailboxFieldName);
        if (!load.problem.isEmpty()) {
            problem = load.problem;
            return finish();
        }
        const std::optional<QString> password = storedMailboxPassword(load.settings.account());
        if (!password) {
            problem =
                u"还没有保存邮箱 %1 的密码：请在“邮箱设置…”中填写"_s.arg(load.settings.account());
            return finish();
        }
        RequestArchive archive;
        if (problem = archive.open(archivePath); !problem.isEmpty())
            return finish();

        // The window hears of progress a few times a second, not once per mail: ten thousand
        // posted events would be work of their own for it.
        QElapsedTimer shown;
        SyncLimits limits;
        limits.batchMails = batchMails;
        collection = collectMailbox(
            load.settings, *password, archive,
            [&](const SyncProgress& now) {
                if (now.stage != ImapStage::Fetching) {
                    QMetaObject::invokeMethod(
                        this, [this, stage = now.stage] { Q_EMIT stageReached(stage); },
                        Qt::QueuedConnection);
                    return;
                }
                const bool batchEnd = now.fetched % batchMails == 0 || now.fetched == now.total;
                if (shown.isValid() && shown.elapsed() < 100 && !batchEnd)
                    return;
                shown.start();
                QMetaObject::invokeMethod(
                    this, [this, now] { Q_EMIT progress(now.fetched, now.total); },
                    Qt::QueuedConnection);
            },
            limits, cancel.get(), mailboxFieldName);
        finish();
    });
    m_thread->start();
    return true;
}
