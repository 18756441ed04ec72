/*
 * Turns a request's arrival and first contact into the waiting texts and the overdue mark. The
 * public functions check which times are valid, take the seconds between two of them and leave the
 * wording to the helpers, which round down to whole units. Nothing is kept between calls.
 */
#include "maker/archive/WaitingTime.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 hour = 60 * 60;
constexpr qint64 day = 24 * hour;

// Seconds from `from` to `to`, none for a time before it.
qint64 secondsBetween(const QDateTime& from, const QDateTime& to) {
    return qMax<qint64>(0, from.secsTo(to));
}

QString tookText(qint64 seconds) {
    if (seconds < hour)
        return u"%1 分钟后联系"_s.arg(seconds / 60);
    if (seconds < day)
        return u"%1 小时后联系"_s.arg(seconds / hour);
    return u"%1 天后联系"_s.arg(seconds / day);
}

QString waitedText(qint64 seconds) {
    if (seconds < hour)
        return u"等待 %1 分钟"_s.arg(seconds / 60);
    if (seconds < day)
        return u"等待 %1 小时"_s.arg(seconds / hour);
    // 100000 seconds are one day and 13600 more, so "1 天 3 小时"; with under an hour over the day,
    // the hours are left out.
    if (seconds < 2 * day && seconds % day >= hour)
        return u"已等 1 天 %1 小时"_s.arg((seconds % day) / hour);
    return u"已等 %1 天"_s.arg(seconds / day);
}

} // namespace

bool isOverdue(const QDateTime& arrived, const QDateTime& firstContact, const QDateTime& now) {
    // The difference is not raised to zero here: an arrival later than `now` gives a negative one,
    // which is not overdue.
    return arrived.isValid() && !firstContact.isValid() && arrived.secsTo(now) >= promisedSeconds;
}

QString waitingText(const QDateTime& arrived, const QDateTime& firstContact, const QDateTime& now) {
    if (!arrived.isValid())
        return {};
    if (firstContact.isValid())
        return tookText(secondsBetween(arrived, firstContact));
    return waitedText(secondsBetween(arrived, now));
}

QString overdueText(const QDateTime& arrived, const QDateTime& firstContact, const QDateTime& now) {
    return isOverdue(arrived, firstContact, now) ? u"超过24小时未联系"_s : QString();
}
