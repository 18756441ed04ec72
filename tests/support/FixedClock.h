#pragma once

#include "settings/Clock.h"

// A clock that stands where the test puts it.
class FixedClock final : public Clock {
public:
    QDateTime now() const override { return current; }
    QDateTime current = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
};
