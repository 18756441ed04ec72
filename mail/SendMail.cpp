#include "mail/SendMail.h"

#include "mail/MimeMessage.h"
#include "mail/SmtpClient.h"
#include "mail/UnEncryptString.h"

#include <QDateTime>
#include <QEventLoop>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Runs one step of the client to its end, keeping the event loop (and so the window) alive.
template <typename Start> bool runStep(SmtpClient& client, Start&& start) {
    QEventLoop loop;
    bool ok = false;
    const QMetaObject::Connection done =
        QObject::connect(&client, &SmtpClient::finished, &loop, [&](bool result) {
            ok = result;
            loop.quit();
        });
    start();
    if (client.isBusy())
        loop.exec();
    QObject::disconnect(done);
    return ok;
}

void disconnect(SmtpClient& client) {
    runStep(client, [&] { client.quit(); });
}

SmtpClient::Options connectionOptions(const MailSettings& settings) {
    SmtpClient::Options options;
    options.host = settings.host;
    options.port = static_cast<quint16>(settings.port);
    options.tls = settings.tls;
    options.caFile = settings.caFile;
    options.timeoutMilliseconds = settings.timeoutSeconds * 1000;
    return options;
}

QString senderAddress(const MailSettings& settings) {
    try {
        return UnEncryptString(settings.senderAddress, settings.key);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("邮件设置中的发件人地址无法解密");
    }
}

} // namespace

bool SendMail(const MailSettings& settings, const QString& subject, const QString& bodyText,
              const std::function<void(const QString&)>& showMessage) {
    const auto client = std::make_unique<SmtpClient>();

    SmtpClient::Envelope envelope;
    bool connected = false;
    try {
        envelope.userName = UnEncryptString(settings.userName, settings.key);
        envelope.password = UnEncryptString(settings.password, settings.key);
        connected = runStep(*client, [&] { client->open(connectionOptions(settings)); });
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
        MailContent content;
        content.from = senderAddress(settings);
        content.to = settings.recipientAddress;
        content.subject = subject;
        content.bodyText = bodyText;
        message = composeMessage(content, QDateTime::currentDateTime());
        envelope.from = content.from;
        envelope.to = content.to;
    } catch (...) {
        disconnect(*client);
        throw;
    }

    bool sent = false;
    if (runStep(*client, [&] { client->send(envelope, message); })) {
        // Shown while the session is still open: QUIT follows once the user has read it.
        showMessage(u"邮件发送成功!"_s);
        sent = true;
    } else {
        showMessage(u"邮件发送失败!"_s);
    }
    disconnect(*client);
    return sent;
}
