#include "settings/DateTimeValue.h"

#include <cmath>

namespace {
const QDate epoch(1899, 12, 30);
constexpr double msecsPerDay = 86400000.0;
} // namespace

double toDateTimeValue(const QDateTime& localTime) {
    const QDateTime local = localTime.toLocalTime();
    return static_cast<double>(epoch.daysTo(local.date())) +
           local.time().msecsSinceStartOfDay() / msecsPerDay;
}

QDateTime fromDateTimeValue(double value) {
    const double days = std::floor(value);
    const auto msecs = static_cast<int>(std::llround((value - days) * msecsPerDay));
    return QDateTime(epoch.addDays(static_cast<qint64>(days)), QTime(0, 0))
        .addMSecs(msecs);
}
