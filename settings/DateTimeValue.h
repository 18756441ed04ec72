#pragma once

#include <QDateTime>

// The stored date-time value: days since 1899-12-30 00:00 local time, the fraction being the
// time of day. The difference of two values times 1440 gives minutes.
constexpr double minutesPerDay = 1440;

double toDateTimeValue(const QDateTime& localTime);
QDateTime fromDateTimeValue(double value);
