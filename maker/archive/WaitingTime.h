#pragma once

#include <QDateTime>
#include <QString>

// The form promises a call or a mail within 24 hours of the request's arrival. How long a request
// waits counts from its arrival (the mailbox's time, not the customer's clock) to its first
// contact, or to `now` while it has none. Nothing here reads a clock: the caller passes now.

// The promised time, from the arrival.
inline constexpr qint64 promisedSeconds = 24 * 60 * 60;

// Still waiting for its first contact, 24 hours or more after its arrival (at exactly 24 hours it
// is overdue). False without an arrival.
bool isOverdue(const QDateTime& arrived, const QDateTime& firstContact, const QDateTime& now);

// For the table: while waiting, "等待 3 小时" (less than an hour: "等待 25 分钟"), from 24 hours on
// "已等 2 天" (whole days) or "已等 1 天 3 小时" in its first two days; once contacted, how long it
// took: "3 小时后联系", "2 天后联系", "25 分钟后联系". Empty without an arrival. A time before the
// arrival (a clock set back) counts as none.
QString waitingText(const QDateTime& arrived, const QDateTime& firstContact, const QDateTime& now);

// What a screen reader says of an overdue request: "超过24小时未联系"; empty for one that is not.
QString overdueText(const QDateTime& arrived, const QDateTime& firstContact, const QDateTime& now);
