/*
 * Finds the password for a signing certificate and passes it to one callback. Nothing typed leads
 * to a read of the credential store, a typed password with `remember` to a write first, and a
 * typed one alone to a queued call. Each route answers later, through the event loop of the thread
 * of `context`.
 */
#include "maker/handout/SigningPassword.h"

#include "maker/mailbox/CredentialStore.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

using namespace Qt::StringLiterals;

namespace {
const QString service = u"sample-request-handout"_s;
} // namespace

void signingPasswordLater(const QString& pkcs12, QString typed, bool remember, QObject* context,
                          std::function<void(SigningPasswordAnswer)> answered) {
    // Read and write share this key, so a relative and an absolute spelling of one path find the
    // same entry.
    const QString certificate = QFileInfo(pkcs12).absoluteFilePath();
    if (typed.isEmpty()) {
        readCredentialLater(
            service, certificate, context, [answered = std::move(answered)](CredentialRead read) {
                if (read.secret)
                    return answered({std::move(read.secret), {}});
                answered(
                    {std::nullopt, u"请输入证书密码（凭据管理器里没有记住这个证书的密码）。"_s});
            });
        return;
    }
    if (remember) {
        // `typed` is copied into the callback because the same call also passes it as the secret
        // to store.
        writeCredentialLater(
            service, certificate, typed, context,
            [answered = std::move(answered), typed](const QString& failure) mutable {
                answered({std::move(typed),
                          failure.isEmpty()
                              ? QString()
                              : u"无法把密码存入系统的凭据管理器（%1）"_s.arg(failure)});
            });
        return;
    }
    // Later as well, so that the caller meets one order whatever the source.
    QMetaObject::invokeMethod(
        context,
        [answered = std::move(answered), typed = std::move(typed)]() mutable {
            answered({std::move(typed), {}});
        },
        Qt::QueuedConnection);
}
