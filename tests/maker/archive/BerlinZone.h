#pragma once

#include <QDateTime>

// Whether the test runs in a zone that moves its clocks as Berlin's does, as CTest sets it for the
// tests of local days and daylight saving (TZ=Europe/Berlin; under Wine the zone may be another).
inline bool inBerlinsZone() {
    return QDateTime(QDate(2024, 1, 15), QTime(12, 0)).offsetFromUtc() == 3600 &&
           QDateTime(QDate(2024, 7, 15), QTime(12, 0)).offsetFromUtc() == 7200;
}
