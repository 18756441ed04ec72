/*
 * Moves a reply account between QSettings and memory, tells what keeps it from being used, and
 * derives the credential key and the IMAP session's settings from it. Loading never refuses: a
 * port, TLS name or timeout it cannot use gives way to a usable value, and text is taken as
 * stored. Whoever loads an account therefore has to ask replyAccountProblem before sending with
 * it.
 */
#include "maker/mailbox/ReplyAccount.h"

#include "mail/PlainAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

MailTls tlsFrom(const QString& name, MailTls fallback) {
    for (const TlsName& known : tlsNames) {
        // Auto is passed over, so a stored name for it ends in the fallback just as an unknown
        // name does.
        if (known.tls != MailTls::Auto && name.compare(known.name, Qt::CaseInsensitive) == 0)
            return known.tls;
    }
    return fallback;
}

int portFrom(const QVariant& value, int fallback) {
    bool ok = false;
    const int port = value.toInt(&ok);
    // 1 to 65535 pass; 0, 65536, a missing key or text such as "abc" give the fallback.
    return ok && port > 0 && port < 65536 ? port : fallback;
}

} // namespace

QString ReplyAccount::credentialKey() const {
    return u"reply:%1@%2:%3"_s.arg(userName.trimmed(), smtpHost.trimmed()).arg(smtpPort);
}

MailboxSettings ReplyAccount::imapSettings() const {
    MailboxSettings settings;
    settings.host = imapHost.trimmed();
    settings.port = imapPort;
    settings.tls = imapTls;
    settings.userName = userName.trimmed();
    settings.folder = sentFolder.trimmed();
    settings.caFile = caFile;
    settings.timeoutSeconds = timeoutSeconds;
    return settings;
}

ReplyAccount loadReplyAccount(QSettings& settings) {
    ReplyAccount account;
    settings.beginGroup(u"replyAccount"_s);
    account.smtpHost = settings.value(u"smtpHost"_s).toString();
    // The field still holds its default from the struct here, which thus serves as the fallback.
    account.smtpTls = tlsFrom(settings.value(u"smtpTls"_s).toString(), account.smtpTls);
    account.smtpPort = portFrom(settings.value(u"smtpPort"_s), account.smtpPort);
    account.imapHost = settings.value(u"imapHost"_s).toString();
    account.imapTls = tlsFrom(settings.value(u"imapTls"_s).toString(), account.imapTls);
    account.imapPort = portFrom(settings.value(u"imapPort"_s), account.imapPort);
    account.userName = settings.value(u"userName"_s).toString();
    account.senderAddress = settings.value(u"senderAddress"_s).toString();
    // The default stands in only for an absent key; a folder saved empty stays empty.
    account.sentFolder = settings.value(u"sentFolder"_s, account.sentFolder).toString();
    account.caFile = settings.value(u"caFile"_s).toString();
    bool ok = false;
    const int timeout = settings.value(u"timeoutSeconds"_s).toInt(&ok);
    // 0 becomes 1 and 5000 becomes 3600, while a missing or non-numeric value keeps the default of
    // 30.
    if (ok)
        account.timeoutSeconds = qBound(1, timeout, 3600);
    settings.endGroup();
    return account;
}

void saveReplyAccount(QSettings& settings, const ReplyAccount& account) {
    settings.beginGroup(u"replyAccount"_s);
    settings.setValue(u"smtpHost"_s, account.smtpHost.trimmed());
    settings.setValue(u"smtpPort"_s, account.smtpPort);
    settings.setValue(u"smtpTls"_s, tlsName(account.smtpTls));
    settings.setValue(u"imapHost"_s, account.imapHost.trimmed());
    settings.setValue(u"imapPort"_s, account.imapPort);
    settings.setValue(u"imapTls"_s, tlsName(account.imapTls));
    settings.setValue(u"userName"_s, account.userName.trimmed());
    settings.setValue(u"senderAddress"_s, account.senderAddress.trimmed());
    settings.setValue(u"sentFolder"_s, account.sentFolder.trimmed());
    settings.setValue(u"caFile"_s, account.caFile.trimmed());
    settings.setValue(u"timeoutSeconds"_s, account.timeoutSeconds);
    settings.endGroup();
}

// The checks do not stop at the first problem, so the maker sees them all at once.
QString replyAccountProblem(const ReplyAccount& account) {
    QStringList problems;
    if (account.smtpHost.trimmed().isEmpty())
        problems << u"没有填写发信服务器（SMTP）"_s;
    if (account.userName.trimmed().isEmpty())
        problems << u"没有填写用户名"_s;
    if (!isPlainAddress(account.senderAddress.trimmed()))
        problems << u"发件人地址应为一个邮件地址，如 sales@example.com"_s;
    // A folder at this path counts as missing too; a relative path is looked up from the working
    // directory.
    if (const QString caFile = account.caFile.trimmed();
        !caFile.isEmpty() && !QFileInfo(caFile).isFile())
        problems << u"根证书文件 %1 不存在"_s.arg(QDir::toNativeSeparators(caFile));
    if (!account.imapHost.trimmed().isEmpty() && account.sentFolder.trimmed().isEmpty())
        problems << u"填写了收信服务器（IMAP），但没有填写“已发送”文件夹"_s;
    return problems.join(u'\n');
}
