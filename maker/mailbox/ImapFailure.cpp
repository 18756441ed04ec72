/*
 * Turns a session's failure into the sentence shown to the maker. The kind picks the text; host
 * and port, settings and the failure's detail fill its places. Texts that point to a setting first
 * pass through a helper that puts in the key or field names, while the others are filled directly.
 */
#include "maker/mailbox/ImapFailure.h"

#include "mail/MailSettingsFile.h"
#include "maker/mailbox/MailboxSettings.h"

using namespace Qt::StringLiterals;

QString imapFailureText(const ImapFailure& failure, const MailboxSettings& settings,
                        QString (*names)(QStringView key)) {
    const QString server = u"%1:%2"_s.arg(settings.host).arg(settings.port);
    // What to look at, in the words of the file or of the desk's dialog.
    const auto look = [names](const QString& text) {
        QString named = withKeyNames(text, names);
        // The texts must spell this phrase exactly, leading space included, or the dialog's user
        // is still sent to the file: "请检查 mailbox.ini 的" becomes "请检查“邮箱设置”里的".
        return names ? named.replace(u" mailbox.ini 的"_s, u"“邮箱设置”里的"_s) : named;
    };
    switch (failure.kind) {
    case ImapFailure::Kind::None:
        return {};
    case ImapFailure::Kind::NoConnection:
        // Names go in before arg(), so the renaming works on the fixed text only and cannot alter
        // a host or folder name.
        return look(u"无法连接邮箱服务器 %1，请检查 mailbox.ini 的 {host} 和 {port} 以及网络"_s)
            .arg(server);
    case ImapFailure::Kind::Timeout:
        return look(u"邮箱服务器 %1 在 %2 秒内没有回应（{timeoutSeconds}），已放弃连接"_s)
            .arg(server)
            .arg(settings.timeoutSeconds);
    case ImapFailure::Kind::TlsFailed:
        return look(u"无法与邮箱服务器 %1 建立加密连接（TLS），请检查 mailbox.ini 的 {tls} 和 "
                    u"{port} "
                    u"是否与服务器一致"_s)
            .arg(server);
    // Both values go into one arg() call, which fills the places in a single pass: a "%1" inside
    // the detail is shown as it is.
    case ImapFailure::Kind::Certificate:
        return look(
                   u"邮箱服务器 %1 的证书无法验证：%2。未登录，密码没有发出。若服务器用的是自己签发"
                   u"的证书，请在 mailbox.ini 的 {caFile} 中指定它"_s)
            .arg(server, failure.detail);
    case ImapFailure::Kind::StartTlsRefused:
        return look(u"邮箱服务器 %1 不接受 STARTTLS，未登录，密码没有发出；请改用 "
                    u"{tls=implicit}（端口"
                    u"通常为 993）"_s)
            .arg(server);
    case ImapFailure::Kind::Refused:
        return u"邮箱服务器 %1 拒绝了连接"_s.arg(server);
    case ImapFailure::Kind::LoginRefused:
        return u"邮箱服务器 %1 拒绝登录 %2：密码不对，或者邮箱尚未开启 IMAP（有的邮箱要求使用专门的客户端授权码）"_s
            .arg(server, settings.userName);
    case ImapFailure::Kind::NoFolder:
        return look(u"邮箱 %1 中没有文件夹“%2”，请检查 mailbox.ini 的 {folder}"_s)
            .arg(settings.userName, settings.folder);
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
    // Reached only for a value outside the enumeration; each kind returns above.
    return {};
}
