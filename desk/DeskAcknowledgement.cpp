/*
 * Sends acknowledgement mails after a reading of the mailbox, if the settings ask for it.
 * afterReading checks the settings, fetches the reply account's password without waiting for it,
 * then sends in m_run and reports the result as text. m_busy spans the lookup and the sending.
 */
#include "desk/DeskAcknowledgement.h"

#include "desk/DeskSettings.h"
#include "maker/mailbox/MailboxPassword.h"
#include "maker/mailbox/MailboxSettings.h"

using namespace Qt::StringLiterals;

namespace {

// Two sent and one failed give two parts joined by “；”. Only the first problem is quoted. With
// nothing to tell the text is empty, and afterReading then stays silent.
QString reportText(const AcknowledgementReport& report) {
    QStringList parts;
    if (report.sent > 0)
        parts << u"已自动发出 %1 封确认邮件"_s.arg(report.sent);
    if (report.failed > 0)
        parts << u"%1 封确认邮件没有发出（下次收取后重试）"_s.arg(report.failed);
    if (report.interrupted > 0)
        parts
            << u"%1 封确认邮件发送时程序中断，不能确定是否已发出，不再自动发送（见申请的历史记录）"_s
                   .arg(report.interrupted);
    if (!report.problems.isEmpty())
        parts << report.problems.first();
    return parts.join(u"；"_s);
}

} // namespace

DeskAcknowledgement::DeskAcknowledgement(QString archivePath, QString mailboxIniPath,
                                         QObject* parent)
    : QObject(parent), m_archivePath(std::move(archivePath)),
      m_mailboxIniPath(std::move(mailboxIniPath)) {}

void DeskAcknowledgement::afterReading() {
    if (m_busy)
        return;
    // Read anew each time, so changed settings apply from the next reading on.
    const QString mailboxUser = loadMailboxSettings(m_mailboxIniPath).settings.userName;
    const AcknowledgementSettings settings = DeskSettings::acknowledgement(mailboxUser);
    if (!settings.on)
        return;
    const ReplyAccount account = DeskSettings::replyAccount();
    // Tested after the switch, so an incomplete account is reported only to makers who turned this
    // on.
    if (const QString problem = replyAccountProblem(account); !problem.isEmpty()) {
        Q_EMIT reported(
            u"确认邮件没有发出：回复邮箱还没有设置好（在“桌面设置…”的“回复邮箱…”中填写）"_s);
        return;
    }
    m_busy = true;
    storedPasswordLater(
        account.credentialKey(), this, [this, account, settings](PasswordLookup lookup) {
            if (!lookup.password) {
                // Each way out has to lower the flag, or no later reading would send anything.
                m_busy = false;
                Q_EMIT reported(
                    lookup.problem.isEmpty()
                        ? u"确认邮件没有发出：凭据管理器里没有回复邮箱的密码（在“回复邮箱…”中保存）"_s
                        : u"确认邮件没有发出："_s + lookup.problem);
                return;
            }
            // mutable lets the lambda move its password on instead of copying it.
            m_run.start(
                [this, account, settings, password = *std::move(lookup.password)]() mutable {
                    const AcknowledgementReport report =
                        acknowledgeNewRequests(m_archivePath, account, std::move(password),
                                               settings, QDateTime::currentDateTimeUtc());
                    m_run.post([this, text = reportText(report)] {
                        m_busy = false;
                        if (!text.isEmpty())
                            Q_EMIT reported(text);
                    });
                });
        });
}
