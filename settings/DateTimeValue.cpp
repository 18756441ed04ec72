#include "settings/DateTimeValue.h"

#include <cmath>

namespace {
const QDate epoch(1899, 12, 30);
constexpr qint64 msecsPerDay = 86400000;
} // namespace

double toDateTimeValue(const QDateTime& localTime) {
    const QDateTime local = localTime.toLocalTime();
    return static_cast<double>(epoch.daysTo(local.date())) +
           local.time().msecsSinceStartOfDay() / static_cast<double>(msecsPerDay);
}

QDateTime fromDateTimeValue(double value) {
    // The fraction is the time on the wall clock, not time elapsed since midnight: on a day when
    // the clocks change the two differ by an hour.
    auto days = static_cast<qint64>(std::floor(value));
    auto msecs =
        std::llround((value - static_cast<double>(days)) * static_cast<double>(msecsPerDay));
    if (msecs >= msecsPerDay) {
        ++days;
        msecs -= msecsPerDay;
    }
    return QDateTime(epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}
