/*
 * Runs a delivery as blocking steps on one client: open, compose, send, quit. The account is
 * deciphered before connecting, the sender address only once the session is up. A failed opening,
 * a failed composition, a refused mail and a delivered one all end in disconnect().
 */
#include "mail/SendMail.h"

#include "mail/ComposeMessage.h"
#include "mail/SmtpClient.h"
#include "mail/UnEncryptString.h"

#include <QDateTime>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The step's result is dropped because quit() reports success whatever the server answers; on a
// closed client it finishes at once, without waiting.
void disconnect(SmtpClient& client) {
    runSmtpStep(client, [&] { client.quit(); });
}

QString senderAddress(const MailSettings& settings) {
    try {
        return UnEncryptString(settings.senderAddress, settings.key);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("邮件设置中的发件人地址无法解密");
    }
}

} // namespace

bool SendMail(const MailSettings& settings, const OutgoingMail& mail,
              const std::function<void(const QString&)>& showMessage) {
    const auto client = std::make_unique<SmtpClient>();

    SmtpClient::Envelope envelope;
    bool connected = false;
    try {
        envelope.userName = UnEncryptString(settings.userName, settings.key);
        envelope.password = UnEncryptString(settings.password, settings.key);
        connected = runSmtpStep(*client, [&] { client->open(SmtpClient::optionsFor(settings)); });
    } catch (const std::exception&) {
        connected = false;
    }
    if (!connected) {
        showMessage(u"连接失败,请重试!"_s);
        disconnect(*client);
        return false;
    }

    QByteArray message;
    try {
        const MailContent content{senderAddress(settings), settings.recipientAddress, mail};
        message = composeMessage(content, QDateTime::currentDateTime());
        envelope.from = content.from;
        envelope.to = content.to;
    } catch (...) {
        // The session is open and idle here, so QUIT goes out before the exception reaches the
        // caller.
        disconnect(*client);
        throw;
    }

    bool sent = false;
    if (runSmtpStep(*client, [&] { client->send(envelope, message); })) {
        // Shown while the session is still open: QUIT follows once the user has read it.
        showMessage(u"邮件发送成功!"_s);
        sent = true;
    } else {
        showMessage(u"邮件发送失败!"_s);
    }
    disconnect(*client);
    return sent;
}
