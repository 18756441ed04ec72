/*
 * Keeps secrets in the Windows Credential Manager, one generic credential for each service and
 * key. A read ends in one of three ways: a secret, nothing at all when there is no entry, or the
 * system's error text. A write returns that text, or an empty string on success. The Later
 * variants do the work before they return and only queue the answer to the context object's
 * thread.
 */
#include "maker/mailbox/CredentialStore.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>

#include <string>
#include <windows.h>
// After windows.h, whose types it uses.
#include <wincred.h>

namespace {

// One generic credential per entry, shown in the Credential Manager as "service/key".
std::wstring targetName(const QString& service, const QString& key) {
    return (service + QLatin1Char('/') + key).toStdWString();
}

QString systemMessage(DWORD error) {
    // The system allocates the text and stores its address through the cast pointer, hence
    // LocalFree. For a code without a text the pointer stays null and "error N" is returned.
    wchar_t* message = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    const QString reason = message ? QString::fromWCharArray(message).trimmed()
                                   : QStringLiteral("error %1").arg(error);
    LocalFree(message);
    return reason;
}

} // namespace

CredentialRead readCredentialEntry(const QString& service, const QString& key) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(targetName(service, key).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_FOUND)
            return {};
        return {std::nullopt, systemMessage(error)};
    }
    const QString secret =
        QString::fromUtf8(reinterpret_cast<const char*>(credential->CredentialBlob),
                          qsizetype(credential->CredentialBlobSize));
    // Wiped before CredFree, since the block may not be touched afterwards.
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    // An entry holding an empty secret reads as no entry, not as a failure.
    if (secret.isEmpty())
        return {};
    return {secret, {}};
}

std::optional<QString> readCredential(const QString& service, const QString& key) {
    return readCredentialEntry(service, key).secret;
}

QString writeCredential(const QString& service, const QString& key, const QString& secret) {
    // The credential only points into these three buffers, so they must live until CredWriteW
    // returns.
    std::wstring target = targetName(service, key);
    std::wstring user = key.toStdWString();
    QByteArray blob = secret.toUtf8();
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = DWORD(blob.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    // This computer only: the password does not travel with a roaming profile.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool written = CredWriteW(&credential, 0);
    // Taken at once, before later calls can change the thread's last error.
    const DWORD error = written ? 0 : GetLastError();
    SecureZeroMemory(blob.data(), size_t(blob.size()));
    return written ? QString() : systemMessage(error);
}

// The Credential Manager answers at once and in any thread: the answer is only posted, so that
// it comes as late as the Secret Service's does.
void readCredentialLater(const QString& service, const QString& key, QObject* context,
                         std::function<void(CredentialRead)> answered) {
    // The capture runs the read now, in the calling thread. If context is destroyed before the
    // queued call, Qt drops it and the answer never comes.
    QMetaObject::invokeMethod(
        context,
        [read = readCredentialEntry(service, key), answered]() mutable {
            answered(std::move(read));
        },
        Qt::QueuedConnection);
}

void writeCredentialLater(const QString& service, const QString& key, const QString& secret,
                          QObject* context, std::function<void(const QString& failure)> answered) {
    QMetaObject::invokeMethod(
        context, [failure = writeCredential(service, key, secret), answered] { answered(failure); },
        Qt::QueuedConnection);
}
