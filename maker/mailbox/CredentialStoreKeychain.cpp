/*
 * Wraps QtKeychain's asynchronous jobs as blocking calls: each function sets up a job, finish
 * waits for it, and the job's error decides the result.
 */
#include "maker/mailbox/CredentialStore.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace {

// Runs a keychain job to its end; the store answers through the event loop.
void finish(QKeychain::Job& job) {
    QEventLoop waiting;
    QObject::connect(&job, &QKeychain::Job::finished, &waiting, &QEventLoop::quit);
    // The callers keep their jobs on the stack and read them after finish, so a job must not
    // delete itself.
    job.setAutoDelete(false);
    job.start();
    waiting.exec();
}

} // namespace

std::optional<QString> readCredential(const QString& service, const QString& key) {
    QKeychain::ReadPasswordJob read(service);
    read.setKey(key);
    finish(read);
    // An empty secret counts as none.
    if (read.error() == QKeychain::NoError && !read.textData().isEmpty())
        return read.textData();
    return std::nullopt;
}

QString writeCredential(const QString& service, const QString& key, const QString& secret) {
    QKeychain::WritePasswordJob write(service);
    write.setKey(key);
    write.setTextData(secret);
    finish(write);
    return write.error() == QKeychain::NoError ? QString() : write.errorString();
}
