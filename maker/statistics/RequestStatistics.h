#pragma once

#include "maker/archive/RequestFilter.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <vector>

class RequestArchive;

// One bar or point of a chart: what it is called, how many requests it counts, and those
// requests as a slice of the filter, for the requests page to show them.
struct ChartBar {
    QString label; // for the maker; a value from the archive is shown by the page as outside text
    qint64 count = 0;
    RequestSlice slice;
    bool operator==(const ChartBar&) const = default;
};

// The 24-hour promise in one month: of the requests sent that month whose outcome is known (a
// first contact, or none 24 hours after the arrival), how many were first contacted within 24
// hours of their arrival.
struct PromiseMonth {
    QString label; // "2027-01"
    qint64 withinDay = 0;
    qint64 judged = 0;
    RequestSlice slice;
    // The share in percent; none while no request of the month is judged.
    std::optional<double> percent() const {
        return judged > 0 ? std::optional(100.0 * double(withinDay) / double(judged))
                          : std::nullopt;
    }
    bool operator==(const PromiseMonth&) const = default;
};

// The figures of the 统计 page, over the requests a filter lets through. The weeks and months are
// local to a time zone; they span the filter's dates, or the twelve months up to now without them.
struct RequestStatistics {
    qint64 total = 0;             // requests counted
    qint64 undated = 0;           // of them, without a date sent (in no week or month)
    qint64 outsideSpan = 0;       // dated, but before or after the months shown
    std::vector<ChartBar> weeks;  // Monday to Sunday, oldest first
    std::vector<ChartBar> months; // oldest first
    // Most first (ties by name), the top `topBars` and then 其他 for the rest; an empty field is
    // （未填）.
    std::vector<ChartBar> models;
    std::vector<ChartBar> provinces;
    std::vector<ChartBar> purposes;
    std::vector<ChartBar> companyKinds;
    // The funnel: every request (新申请), then those now 已联系 or further, 已寄样 or further,
    // 已完成; and 已拒绝.
    std::vector<ChartBar> states;
    std::vector<PromiseMonth> promise; // per month of `months`
    // From the arrival to the first contact: <1 小时, 1–4 小时, 4–24 小时, 1–3 天, >3 天, 未联系.
    std::vector<ChartBar> contactTimes;

    bool operator==(const RequestStatistics&) const = default;
};

// The bars a chart of values shows before 其他.
inline constexpr int topBars = 15;
// The most months a chart shows: a filter of many years shows the last ten of them.
inline constexpr int mostMonths = 120;

// Counts in one pass over the archive's rows. `now` places the twelve months and judges the
// promise (the filter's own `now` when valid is not used: the caller passes the one it means).
// On failure the figures are empty and `problem` says why.
RequestStatistics countStatistics(RequestArchive& archive, const RequestFilter& filter,
                                  const QTimeZone& zone, const QDateTime& now,
                                  QString* problem = nullptr);
