#include "maker/mailbox/ImapFailure.h"

#include "maker/mailbox/MailboxSettings.h"

using namespace Qt::StringLiterals;

QString imapFailureText(const ImapFailure& failure, const MailboxSettings& settings) {
    const QString server = u"%1:%2"_s.arg(settings.host).arg(settings.port);
    switch (failure.kind) {
    case ImapFailure::Kind::None:
        return {};
    case ImapFailure::Kind::NoConnection:
        return u"无法连接邮箱服务器 %1，请检查 mailbox.ini 的 host 和 port 以及网络"_s.arg(server);
    case ImapFailure::Kind::Timeout:
        return u"邮箱服务器 %1 在 %2 秒内没有回应（timeoutSeconds），已放弃连接"_s.arg(server).arg(
            settings.timeoutSeconds);
    case ImapFailure::Kind::TlsFailed:
        return u"无法与邮箱服务器 %1 建立加密连接（TLS），请检查 mailbox.ini 的 tls 和 port 是否与服务器一致"_s
            .arg(server);
    case ImapFailure::Kind::Certificate:
        return u"邮箱服务器 %1 的证书无法验证：%2。未登录，密码没有发出。若服务器用的是自己签发的证书，请在 mailbox.ini 的 caFile 中指定它"_s
            .arg(server, failure.detail);
    case ImapFailure::Kind::StartTlsRefused:
        return u"邮箱服务器 %1 不接受 STARTTLS，未登录，密码没有发出；请改用 tls=implicit（端口通常为 993）"_s
            .arg(server);
    case ImapFailure::Kind::Refused:
        return u"邮箱服务器 %1 拒绝了连接"_s.arg(server);
    case ImapFailure::Kind::LoginRefused:
        return u"邮箱服务器 %1 拒绝登录 %2：密码不对，或者邮箱尚未开启 IMAP（有的邮箱要求使用专门的客户端授权码）"_s
            .arg(server, settings.userName);
    case ImapFailure::Kind::NoFolder:
        return u"邮箱 %1 中没有文件夹“%2”，请检查 mailbox.ini 的 folder"_s.arg(settings.userName,
                                                                               settings.folder);
    case ImapFailure::Kind::ConnectionLost:
        return u"与邮箱服务器 %1 的连接中断了"_s.arg(server);
    case ImapFailure::Kind::OverBound:
        return u"邮箱服务器 %1 发来的数据超出了上限（%2），已断开连接"_s.arg(server,
                                                                             failure.detail);
    case ImapFailure::Kind::Protocol:
        return u"邮箱服务器 %1 的回应无法识别（%2），已断开连接"_s.arg(server, failure.detail);
    case ImapFailure::Kind::Cancelled:
        return u"已按要求停止读取邮箱服务器 %1"_s.arg(server);
    }
    return {};
}
