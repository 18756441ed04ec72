/*
 * Sends one composed answer in two stages: an SMTP dialogue that decides whether it counts as
 * sent, then an optional IMAP append of the same bytes. A failed append sets only copyProblem and
 * leaves `sent` true. The password serves the first stage, then is either wiped or moved into the
 * second. SMTP failures are told in Chinese from the client's error and reply code.
 */
#include "maker/reply/ReplySending.h"

#include "mail/SmtpClient.h"
#include "maker/mailbox/ImapFailure.h"
#include "maker/mailbox/ImapReader.h"
#include "maker/mailbox/MailboxPassword.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

SmtpClient::Options smtpOptions(const ReplyAccount& account) {
    SmtpClient::Options options;
    options.host = account.smtpHost.trimmed();
    options.port = quint16(account.smtpPort);
    options.tls = account.smtpTls;
    options.caFile = account.caFile;
    options.timeoutMilliseconds = account.timeoutSeconds * 1000;
    return options;
}

// The server's reply code, never its words: they may echo what was sent.
QString replyCode(const QByteArray& reply) {
    // A reply such as "535 5.7.8 ..." gives "（服务器答复 535）"; fewer than three characters, or one
    // that is no digit, gives an empty string, and the message is then told without a code.
    const QByteArray code = reply.left(3);
    for (const char c : code) {
        if (c < '0' || c > '9')
            return {};
    }
    return code.size() == 3 ? u"（服务器答复 %1）"_s.arg(QString::fromLatin1(code)) : QString();
}

QString smtpFailureText(const SmtpClient& client, const ReplyAccount& account) {
    const QString where = u"%1:%2"_s.arg(account.smtpHost.trimmed()).arg(account.smtpPort);
    const QString code = replyCode(client.lastReply());
    switch (client.error()) {
    case SmtpClient::Error::Connect:
        return u"无法连接到发信服务器 %1：检查服务器、端口和网络（加密连接通常用 465 端口，"
               u"STARTTLS 用 587 或 25）"_s.arg(where);
    case SmtpClient::Error::Timeout:
        return u"发信服务器 %1 在 %2 秒内没有回应：检查端口与加密方式是否相配"_s.arg(where).arg(
            account.timeoutSeconds);
    case SmtpClient::Error::TlsUnavailable:
        return u"发信服务器 %1 不提供 STARTTLS 加密：改用“加密连接”（通常 465 端口）"_s.arg(where);
    case SmtpClient::Error::Tls:
        return u"与发信服务器 %1 的加密连接失败，或服务器的证书没有通过验证"_s.arg(where);
    case SmtpClient::Error::AuthRefused:
        return u"发信服务器拒绝了登录%1：检查用户名和密码；QQ、163 等邮箱要用在网页邮箱设置中"
               u"开启 SMTP 服务后得到的授权码代替密码"_s.arg(code);
    case SmtpClient::Error::Rejected:
        return u"发信服务器拒绝了这封邮件%1：检查收件人地址和发件人地址（多数服务器只允许用"
               u"登录的账户本身作发件人）"_s.arg(code);
    case SmtpClient::Error::Greeting:
    case SmtpClient::Error::Hello:
        return u"发信服务器 %1 拒绝了连接%2"_s.arg(where, code);
    case SmtpClient::Error::Disconnected:
        return u"发信服务器 %1 中途断开了连接，邮件没有发出"_s.arg(where);
    case SmtpClient::Error::Protocol:
    case SmtpClient::Error::None:
        break;
    }
    return u"与发信服务器 %1 的会话出错，邮件没有发出"_s.arg(where);
}

} // namespace

ReplySendResult sendReply(const ReplyAccount& account, QString password, const ComposedReply& reply,
                          SentCopy copy) {
    ReplySendResult result;
    {
        const auto client = std::make_unique<SmtpClient>();
        SmtpClient::Envelope envelope{account.userName.trimmed(), password, reply.from, reply.to};
        const bool opened = runSmtpStep(*client, [&] { client->open(smtpOptions(account)); });
        // A failed open() leaves send() uncalled.
        result.sent =
            opened && runSmtpStep(*client, [&] { client->send(envelope, reply.message); });
        // Only the envelope's password is wiped here: `password` may still be needed for the IMAP
        // login.
        wipePassword(envelope.password);
        // The error is put into words before quit() runs another step on the same client.
        if (!result.sent)
            result.problem = smtpFailureText(*client, account);
        // The result is ignored: how the goodbye goes changes nothing about a message already
        // accepted or refused.
        runSmtpStep(*client, [&] { client->quit(); });
    }
    // No copy is tried for an unsent message, for a caller who wants none, or without an IMAP
    // host; in all three `copied` stays false and copyProblem empty.
    if (!result.sent || copy == SentCopy::None || account.imapHost.trimmed().isEmpty()) {
        wipePassword(password);
        return result;
    }
    const MailboxSettings imap = account.imapSettings();
    ImapReader session(imap);
    const ImapFailure failure = session.appendSeen(std::move(password), reply.message);
    result.copied = !failure;
    if (failure)
        result.copyProblem = u"邮件已发出，但没能放进“%1”文件夹：%2"_s.arg(
            imap.folder, imapFailureText(failure, imap, mailboxFieldName));
    return result;
}
