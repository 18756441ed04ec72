#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// The system's credential store: the Secret Service (through QtKeychain) on Linux, the Credential
// Manager on Windows. `service` and `key` name the entry together.
//
// Every function may be called from any thread, with or without an event loop. On Linux the
// store's conversation runs in one thread of the store's own for the whole process: QtKeychain's
// jobs and the libsecret state behind them belong to the thread whose event loop ran them, and a
// worker's nested loop or a thread that ends left them crashing or waiting for ever.

// What the store answered to a read.
struct CredentialRead {
    std::optional<QString> secret; // none when there is no such entry or the store failed
    QString failure;               // the store's own reason when it could not be asked; else empty
};

// The secret stored under them; none when there is none or the store cannot be reached. Waits
// for the store's answer without running an event loop.
std::optional<QString> readCredential(const QString& service, const QString& key);
CredentialRead readCredentialEntry(const QString& service, const QString& key);

// Stores the secret under them; empty on success, otherwise the store's own reason. Waits like
// the read.
QString writeCredential(const QString& service, const QString& key, const QString& secret);

// The same without waiting: `answered` runs later in the thread of `context`, which must run an
// event loop; not at all when `context` is gone by then.
void readCredentialLater(const QString& service, const QString& key, QObject* context,
                         std::function<void(CredentialRead)> answered);
void writeCredentialLater(const QString& service, const QString& key, const QString& secret,
                          QObject* context, std::function<void(const QString& failure)> answered);
