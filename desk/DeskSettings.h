#pragma once

#include "maker/collect/ReadingSchedule.h"
#include "maker/mailbox/ReplyAccount.h"
#include "maker/reply/AcknowledgementRun.h"
#include "maker/reply/ReplyTemplates.h"

#include <QString>

#include <vector>

// The desk's settings, kept per user (QSettings): who uses this desk, the schedule of its
// readings and whether closing the window leaves it in the system tray. Each call reads or writes
// the stored value, so every page and dialog sees the same at once.
namespace DeskSettings {

// 使用者: the name the owner list and every history line carry. The system's user name until
// the maker names one.
QString userName();
// An empty or blank name goes back to the system's.
void setUserName(const QString& name);

// Every 10 minutes until the maker changes it; the minutes kept within the schedule's bounds.
ReadingSchedule readingSchedule();
void setReadingSchedule(const ReadingSchedule& schedule);

// 关闭窗口时留在系统托盘: off until the maker turns it on.
bool keepsInTray();
void setKeepsInTray(bool keep);

// 回复邮箱: the account answers leave from; not set until the maker fills it in. Its password is
// in the credential store under ReplyAccount::credentialKey().
ReplyAccount replyAccount();
void setReplyAccount(const ReplyAccount& account);

// The templates of the reply editor: the built-in four (with the maker's edits), then the maker's
// own; and the signature that {签名} stands for.
std::vector<ReplyTemplate> replyTemplates();
void setReplyTemplates(const std::vector<ReplyTemplate>& templates);
QString signature();
void setSignature(const QString& signature);

// 确认邮件: off until the maker turns it on; the moment it was turned on bounds what it answers.
// Never to the domains the maker typed, nor to the reply account's sender or the request
// mailbox's user (`mailboxUser`): the maker's own people.
AcknowledgementSettings acknowledgement(const QString& mailboxUser = {});
// Turning it on (from off) sets `since` to `now`.
void setAcknowledgement(bool on, const QString& text, const QStringList& ownDomains,
                        const QDateTime& now);
QStringList typedOwnDomains();

} // namespace DeskSettings
