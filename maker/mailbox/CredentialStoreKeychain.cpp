#include "maker/mailbox/CredentialStore.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <future>
#include <memory>

namespace {

// Hands one answer over from the store's thread to a caller's `context`. The connection is
// queued; Qt drops it when `context` goes first, so an answer never reaches a window that closed.
class Relay final : public QObject {
    Q_OBJECT

public:
    // Called in the store's thread once the answer is in place.
    void deliver() {
        Q_EMIT delivered();
        deleteLater();
    }

Q_SIGNALS:
    void delivered();
};

QMutex storeLock;
QThread* storeThread = nullptr;
QObject* storeHome = nullptr; // lives in storeThread: what is invoked on it runs there

// When the application object goes, with every window and caller gone before it.
void stopStore() {
    const QMutexLocker lock(&storeLock);
    if (!storeThread)
        return;
    storeThread->quit();
    storeThread->wait();
    delete storeHome;
    delete storeThread;
    storeHome = nullptr;
    storeThread = nullptr;
}

// The store's thread, started at the first question. One thread for the whole process: libsecret
// keeps its connection to the Secret Service for the process, bound to the thread that opened it.
QObject* home() {
    const QMutexLocker lock(&storeLock);
    if (!storeThread) {
        storeThread = new QThread;
        storeThread->setObjectName(QStringLiteral("credential store"));
        storeHome = new QObject;
        storeHome->moveToThread(storeThread);
        storeThread->start();
        if (QCoreApplication::instance())
            qAddPostRoutine(stopStore);
    }
    return storeHome;
}

// Makes and runs a job in the store's thread; `ended` runs there with the job once it finished.
void runJob(std::function<QKeychain::Job*()> make, std::function<void(QKeychain::Job&)> ended) {
    QObject* store = home();
    Q_ASSERT(QThread::currentThread() != store->thread());
    QMetaObject::invokeMethod(
        store,
        [make = std::move(make), ended = std::move(ended)] {
            QKeychain::Job* job = make();
            job->setAutoDelete(true);
            QObject::connect(job, &QKeychain::Job::finished, job,
                             [ended](QKeychain::Job* done) { ended(*done); });
            job->start();
        },
        Qt::QueuedConnection);
}

QString failureOf(const QKeychain::Job& job) {
    return job.errorString().isEmpty() ? QStringLiteral("error %1").arg(int(job.error()))
                                       : job.errorString();
}

void askRead(const QString& service, const QString& key,
             std::function<void(CredentialRead)> ended) {
    runJob(
        [service, key] {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(key);
            return job;
        },
        [ended = std::move(ended)](QKeychain::Job& job) {
            CredentialRead read;
            if (job.error() == QKeychain::NoError) {
                const QString secret = static_cast<QKeychain::ReadPasswordJob&>(job).textData();
                if (!secret.isEmpty())
                    read.secret = secret;
            } else if (job.error() != QKeychain::EntryNotFound) {
                read.failure = failureOf(job);
            }
            ended(std::move(read));
        });
}

void askWrite(const QString& service, const QString& key, const QString& secret,
              std::function<void(const QString&)> ended) {
    runJob(
        [service, key, secret] {
            auto* job = new QKeychain::WritePasswordJob(service);
            job->setKey(key);
            job->setTextData(secret);
            return job;
        },
        [ended = std::move(ended)](QKeychain::Job& job) {
            ended(job.error() == QKeychain::NoError ? QString() : failureOf(job));
        });
}

// A relay to `context`, moved to the store's thread, where it is delivered and deleted.
Relay* relayTo(QObject* context, std::function<void()> then) {
    auto* relay = new Relay;
    QObject::connect(relay, &Relay::delivered, context, std::move(then), Qt::QueuedConnection);
    relay->moveToThread(home()->thread());
    return relay;
}

} // namespace

CredentialRead readCredentialEntry(const QString& service, const QString& key) {
    auto answer = std::make_shared<std::promise<CredentialRead>>();
    std::future<CredentialRead> answered = answer->get_future();
    askRead(service, key, [answer](CredentialRead read) { answer->set_value(std::move(read)); });
    return answered.get();
}

std::optional<QString> readCredential(const QString& service, const QString& key) {
    return readCredentialEntry(service, key).secret;
}

QString writeCredential(const QString& service, const QString& key, const QString& secret) {
    auto answer = std::make_shared<std::promise<QString>>();
    std::future<QString> answered = answer->get_future();
    askWrite(service, key, secret,
             [answer](const QString& failure) { answer->set_value(failure); });
    return answered.get();
}

void readCredentialLater(const QString& service, const QString& key, QObject* context,
                         std::function<void(CredentialRead)> answered) {
    auto result = std::make_shared<CredentialRead>();
    Relay* relay = relayTo(
        context, [result, answered = std::move(answered)] { answered(std::move(*result)); });
    askRead(service, key, [result, relay](CredentialRead read) {
        *result = std::move(read);
        relay->deliver();
    });
}

void writeCredentialLater(const QString& service, const QString& key, const QString& secret,
                          QObject* context, std::function<void(const QString& failure)> answered) {
    auto result = std::make_shared<QString>();
    Relay* relay =
        relayTo(context, [result, answered = std::move(answered)] { answered(*result); });
    askWrite(service, key, secret, [result, relay](const QString& failure) {
        *result = failure;
        relay->deliver();
    });
}

#include "CredentialStoreKeychain.moc"
