/*
 * Counts the requests that pass a filter into the figures behind the charts: months, weeks, kept
 * promises, field values, states and waiting times. One pass over the archive's rows fills plain
 * counters, and only afterwards are these turned into labelled bars, each with the slice of
 * requests it stands for. Days and months are whole numbers counted from fixed starts, so a row is
 * placed by arithmetic instead of by building dates. The span of months and weeks is fixed before
 * the pass, since it sets the size of the counters the rows index into.
 */
#include "maker/statistics/RequestStatistics.h"

#include "maker/archive/RequestArchive.h"
#include "maker/archive/WaitingTime.h"

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 secondsADay = 24 * 60 * 60;

// Days from 1970-01-01 of a day of the proleptic Gregorian calendar.
constexpr qint64 daysFromCivil(qint64 year, int month, int day) {
    // The year is taken to begin in March, which puts the leap day at its very end; January and
    // February belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // (153 × m + 2) / 5 gives the days before month m counted from March: 0 for March, 31 for
    // April, 61 for May.
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2000-03-01 the era is 5 and the day within it 0, so 5 × 146097 - 719468 = 11017.
    return era * 146097 + dayOfEra - 719468;
}
static_assert(daysFromCivil(1970, 1, 1) == 0 && daysFromCivil(2000, 3, 1) == 11017);

// Rounds down where C++ rounds towards zero: one second before 1970 gives floorDiv(-1, 86400) =
// -1, the day before, and not day 0.
constexpr qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The month (year × 12 + month - 1) of a day counted from 1970-01-01: the inverse of
// daysFromCivil, without a QDate for each row.
constexpr qint64 monthOfDay(qint64 day) {
    const qint64 shifted = day + 719468;
    const qint64 era = floorDiv(shifted, 146097);
    const qint64 dayOfEra = shifted - era * 146097;
    // Takes the leap days out before dividing by 365, so that the last day of a leap year does not
    // spill into the next. Day 0 is day 135080 of era 4: (135080 - 92 + 3 - 0) / 365 = 369.
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153; // from March
    // Back from March-based months: 0 to 9 are March to December, 10 and 11 are January and
    // February of the next calendar year, hence the 1 added to the year below.
    const qint64 month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return year * 12 + month - 1;
}
static_assert(monthOfDay(0) == 1970 * 12 &&
              monthOfDay(daysFromCivil(2024, 2, 29)) == 2024 * 12 + 1 &&
              monthOfDay(daysFromCivil(2000, 3, 1)) == 2000 * 12 + 2 &&
              monthOfDay(daysFromCivil(1969, 12, 31)) == 1969 * 12 + 11);

// The archive's dates are written by dateText(): "2027-01-04T03:00:00Z". Those are read here
// without a QDateTime, which would cost more than the rest of a row's counting; anything else
// (a stamp of an older writer) through Qt's reading of ISO dates.
std::optional<qint64> utcSeconds(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    if (text.size() == 20 && text[4] == '-' && text[7] == '-' && text[10] == 'T' &&
        text[13] == ':' && text[16] == ':' && text[19] == 'Z') {
        // The lambda below clears this on any character that is no digit. The number it returns is
        // then meaningless, but the check after it drops it.
        bool digits = true;
        const auto number = [&](size_t at, size_t count) {
            int value = 0;
            for (size_t i = at; i < at + count; ++i) {
                const char c = text[i];
                digits = digits && c >= '0' && c <= '9';
                value = value * 10 + (c - '0');
            }
            return value;
        };
        const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
        const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
        // The month is checked before QDate is asked for its length. What fits the shape but not
        // the ranges, such as second 60, goes on to Qt's reading. "2027-01-04T03:00:00Z" is day
        // 20822, so 20822 × 86400 + 10800 = 1799031600.
        if (digits && month >= 1 && month <= 12 && day >= 1 &&
            day <= QDate(year, month, 1).daysInMonth() && hour < 24 && minute < 60 && second < 60)
            return daysFromCivil(year, month, day) * secondsADay + hour * 3600 + minute * 60 +
                   second;
    }
    // Qt takes an ISO text that names no zone as local time of this PC.
    const QDateTime parsed =
        QDateTime::fromString(QString::fromUtf8(text.data(), qsizetype(text.size())), Qt::ISODate);
    return parsed.isValid() ? std::optional(parsed.toSecsSinceEpoch()) : std::nullopt;
}

// The zone's offset from UTC, kept for the stretch between two of its transitions: the rows come
// roughly in the order they arrived, so the zone is asked about once a transition.
class ZoneOffsets {
public:
    explicit ZoneOffsets(const QTimeZone& zone) : m_zone(zone) {}

    // The offset holds for m_from <= utc < m_to; outside that stretch it is learnt anew. Rows in
    // any order get the right offset, a jumping order only costs more lookups.
    int at(qint64 utc) {
        if (utc < m_from || utc >= m_to)
            learn(utc);
        return m_offset;
    }

private:
    void learn(qint64 utc) {
        constexpr qint64 least = std::numeric_limits<qint64>::min();
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        const QDateTime moment = QDateTime::fromSecsSinceEpoch(utc, Qt::UTC);
        m_offset = m_zone.offsetFromUtc(moment);
        // A zone without transitions, or a moment before the first or after the last of them,
        // leaves that side of the stretch open.
        m_from = least;
        m_to = most;
        if (m_zone.hasTransitions()) {
            // previousTransition() looks strictly before its moment. The added second lets a
            // transition at exactly utc count as the start of the stretch, matching the inclusive
            // m_from.
            const QTimeZone::OffsetData before = m_zone.previousTransition(moment.addSecs(1));
            const QTimeZone::OffsetData after = m_zone.nextTransition(moment);
            if (before.atUtc.isValid())
                m_from = before.atUtc.toSecsSinceEpoch();
            if (after.atUtc.isValid())
                m_to = after.atUtc.toSecsSinceEpoch();
        }
        if (utc < m_from || utc >= m_to) { // a zone that answers oddly: this second alone
            m_from = utc;
            m_to = utc + 1;
        }
    }

    QTimeZone m_zone;
    // From 1 to 0 is an empty stretch that no second falls into, so the first call of at() always
    // learns.
    qint64 m_from = 1;
    qint64 m_to = 0;
    int m_offset = 0;
};

// Requests per value of a field, its texts as the archive holds them.
class ValueCounts {
public:
    void add(std::string_view value) {
        // Looked up without a copy; copied once, when first seen.
        const QByteArray key = QByteArray::fromRawData(value.data(), qsizetype(value.size()));
        if (const auto found = m_counts.find(key); found != m_counts.end())
            ++found.value();
        else
            m_counts.insert(QByteArray(value.data(), qsizetype(value.size())), 1);
    }

    // The top bars, most first, then 其他.
    std::vector<ChartBar> bars(const QString& domain, const QString& heading) const {
        std::vector<std::pair<QString, qint64>> sorted;
        sorted.reserve(size_t(m_counts.size()));
        for (auto each = m_counts.cbegin(); each != m_counts.cend(); ++each)
            sorted.emplace_back(QString::fromUtf8(each.key()), each.value());
        // Equal counts are ordered by their text. QHash has no fixed order, so without this the
        // bars, and which values fall under 其他, could change from run to run.
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        std::vector<ChartBar> bars;
        QStringList shown;
        qint64 rest = 0;
        for (const auto& [value, count] : sorted) {
            // The list is sorted, so everything from here on is no larger than the bars already
            // made and goes into the one sum.
            if (bars.size() == size_t(topBars)) {
                rest += count;
                continue;
            }
            // Only the label is replaced for an empty value; the slice keeps the empty text, since
            // that is what the archive holds.
            const QString label = value.isEmpty() ? u"（未填）"_s : value;
            RequestSlice slice;
            slice.field = domain;
            slice.values = {value};
            slice.text = heading + u"："_s + label;
            bars.push_back({label, count, slice});
            shown << value;
        }
        if (rest > 0) {
            RequestSlice slice;
            slice.field = domain;
            // The remainder is described by the values that have bars of their own, with
            // otherValues turning the list into its opposite.
            slice.values = shown;
            slice.otherValues = true;
            slice.text = heading + u"：其他"_s;
            bars.push_back({u"其他"_s, rest, slice});
        }
        return bars;
    }

private:
    QHash<QByteArray, qint64> m_counts;
};

// The same scale as monthOfDay(), so a row's month can be compared with the filter's directly.
qint64 monthNumber(const QDate& day) {
    return qint64(day.year()) * 12 + day.month() - 1;
}

// 24324 gives year 2027 and remainder 0, so 2027-01-01.
QDate monthOfNumber(qint64 number) {
    return QDate(int(floorDiv(number, 12)), int(number - floorDiv(number, 12) * 12) + 1, 1);
}

// Days from 1970-01-01 of a date, and back.
constexpr qint64 julianEpoch = 2440588;
// 1970-01-01 is Julian day 2440588 and gives 0, the same count as daysFromCivil().
qint64 dayNumber(const QDate& day) {
    return day.toJulianDay() - julianEpoch;
}
QDate dayOfNumber(qint64 number) {
    return QDate::fromJulianDay(number + julianEpoch);
}
// The Monday on or before the day: 1970-01-01 was a Thursday.
qint64 mondayOf(qint64 day) {
    // Day 0 plus 3 leaves remainder 3, so its Monday is day -3, 1969-12-29; day 4 leaves 0 and is
    // a Monday itself.
    return day - (day + 3 - floorDiv(day + 3, 7) * 7);
}

// Covers from <= waited < to in seconds; an absent bound is open. The buckets must stay in rising
// order without gaps, as contactBucket() looks only at the upper bounds.
struct ContactBucket {
    const char16_t* label;
    std::optional<qint64> from;
    std::optional<qint64> to;
};
// A first contact before the arrival (a clock set back) counts as at once.
const std::array<ContactBucket, 5> contactBuckets{{
    {u"<1 小时", std::nullopt, 3600},
    {u"1–4 小时", 3600, 4 * 3600},
    {u"4–24 小时", 4 * 3600, secondsADay},
    {u"1–3 天", secondsADay, 3 * secondsADay},
    {u">3 天", 3 * secondsADay, std::nullopt},
}};

// The loop leaves out the last bucket, whose upper bound is absent and must not be read. A wait of
// 3600 is not below the first bound, so it lands in the second bucket.
size_t contactBucket(qint64 waited) {
    for (size_t i = 0; i + 1 < contactBuckets.size(); ++i)
        if (waited < *contactBuckets[i].to)
            return i;
    return contactBuckets.size() - 1;
}

// The months the time charts show: the filter's, or the twelve up to now's.
std::pair<qint64, qint64> shownMonths(const RequestFilter& filter, const QDate& today) {
    qint64 first, last;
    // A filter whose end lies before its start still gives one month, the start's, so the counters
    // are never empty.
    if (filter.from.isValid() && filter.to.isValid()) {
        first = monthNumber(filter.from);
        last = qMax(first, monthNumber(filter.to));
    } else if (filter.from.isValid()) {
        first = monthNumber(filter.from);
        last = qMax(first, monthNumber(today));
    } else {
        last = monthNumber(filter.to.isValid() ? filter.to : today);
        // Eleven back from the last month makes twelve with both ends counted, also when the
        // filter has only an end.
        first = last - 11;
    }
    // A longer span loses its oldest months; rows from those are counted as outsideSpan.
    return {qMax(first, last - (mostMonths - 1)), last};
}

} // namespace

// The rows come through a callback that fills local counters, and the bars are built only once the
// whole read has succeeded.
RequestStatistics countStatistics(RequestArchive& archive, const RequestFilter& filter,
                                  const QTimeZone& zone, const QDateTime& now, QString* problem) {
    RequestStatistics figures;
    // Today is the day in the given zone, which near midnight can differ from the date that now
    // itself carries.
    const QDate today = now.toTimeZone(zone).date();
    // Plain names, not a structured binding: the pass below captures them, which clang 14 refuses.
    const std::pair<qint64, qint64> span = shownMonths(filter, today);
    const qint64 firstMonth = span.first;
    const qint64 lastMonth = span.second;
    // The first week may begin in the month before: January 2027 starts on a Friday, so its week
    // starts on 2026-12-28.
    const qint64 firstMonday = mondayOf(dayNumber(monthOfNumber(firstMonth)));
    // No week still to come.
    const qint64 lastMonday =
        qMax(firstMonday, qMin(mondayOf(dayNumber(monthOfNumber(lastMonth + 1)) - 1),
                               mondayOf(dayNumber(today))));
    // Both ends are included, hence the 1 added here and for the weeks; last is never below first,
    // so each vector has at least one element.
    std::vector<qint64> months(size_t(lastMonth - firstMonth + 1));
    std::vector<qint64> weeks(size_t((lastMonday - firstMonday) / 7 + 1));
    std::vector<std::pair<qint64, qint64>> promise(months.size()); // within a day, judged
    std::array<qint64, 5> states{};
    std::array<qint64, 6> contacts{}; // the buckets, then 未联系
    ValueCounts models, provinces, purposes, companyKinds;
    ZoneOffsets offsets(zone);
    // Whoever arrived at or before this second has waited the promised time in full.
    const qint64 overdueFrom = now.toSecsSinceEpoch() - promisedSeconds;

    const bool read = archive.statisticsRows(
        filter,
        [&](const StatisticsRow& row) {
            // The total and the field values are counted before any date is looked at, so undated
            // requests are in them too.
            ++figures.total;
            models.add(row.model);
            provinces.add(row.province);
            purposes.add(row.purpose);
            companyKinds.add(row.companyKind);
            std::optional<qint64> waited; // to the first contact
            bool uncontacted = false;
            std::optional<qint64> arrived;
            if (row.hasProgress) {
                // The state comes from the archive as a number; one out of range is left out of
                // the states instead of indexing past the array.
                if (row.state >= 0 && row.state < int(states.size()))
                    ++states[size_t(row.state)];
                arrived = utcSeconds(row.arrived);
                // An empty first contact means none so far. One that is there but can't be read
                // counts neither as uncontacted nor in a bucket.
                if (row.firstContact.empty()) {
                    uncontacted = true;
                    ++contacts.back();
                } else if (const std::optional<qint64> first = utcSeconds(row.firstContact);
                           first && arrived) {
                    waited = *first - *arrived;
                    ++contacts[contactBucket(*waited)];
                }
            }
            const std::optional<qint64> sent = utcSeconds(row.sent);
            if (!sent) {
                ++figures.undated;
                return;
            }
            // The offset is added before dividing, so the day is the zone's own: 2027-01-03 17:00
            // UTC at +8 hours is already 01:00 on Monday 2027-01-04, day 20822.
            const qint64 day = floorDiv(*sent + offsets.at(*sent), secondsADay);
            // Weeks come before the test of the month, because the outer weeks reach beyond the
            // shown months. A request of 2026-12-30 counts in the first week of a span from
            // January 2027 and also as outsideSpan.
            if (const qint64 monday = mondayOf(day); monday >= firstMonday && monday <= lastMonday)
                ++weeks[size_t((monday - firstMonday) / 7)];
            const qint64 month = monthOfDay(day);
            if (month < firstMonth || month > lastMonth) {
                ++figures.outsideSpan;
                return;
            }
            ++months[size_t(month - firstMonth)];
            auto& [withinDay, judged] = promise[size_t(month - firstMonth)];
            // The wait runs from the arrival, yet it is entered under the month the request was
            // sent. Exactly promisedSeconds is already too late, in line with overdueFrom.
            if (waited) {
                ++judged;
                withinDay += *waited < promisedSeconds ? 1 : 0;
            } else if (uncontacted && arrived && *arrived <= overdueFrom) {
                // Judged without being within the promise: no contact can still be in time. A
                // younger request without contact is not judged yet, so it does not lower the
                // month's share.
                ++judged;
            }
        },
        problem);
    // A read that broke off leaves partial counters; they are dropped, so no chart shows half the
    // requests.
    if (!read)
        return {};

    for (size_t i = 0; i < months.size(); ++i) {
        const QDate first = monthOfNumber(firstMonth + qint64(i));
        RequestSlice slice;
        slice.from = first;
        // One month on and one day back is the last day of any month, 2024-02-29 for February
        // 2024.
        slice.to = first.addMonths(1).addDays(-1);
        const QString label = first.toString(u"yyyy-MM"_s);
        slice.text = u"月份：%1"_s.arg(label);
        figures.months.push_back({label, months[i], slice});
        figures.promise.push_back({label, promise[i].first, promise[i].second, slice});
    }
    for (size_t i = 0; i < weeks.size(); ++i) {
        RequestSlice slice;
        slice.from = dayOfNumber(firstMonday + qint64(i) * 7);
        // Monday plus six is Sunday. The slice is not cut to the shown months, just as the
        // counting of weeks was not.
        slice.to = slice.from.addDays(6);
        const QString label = slice.from.toString(u"yyyy-MM-dd"_s);
        slice.text = u"周：%1 至 %2"_s.arg(label, slice.to.toString(u"yyyy-MM-dd"_s));
        figures.weeks.push_back({label, weeks[i], slice});
    }
    figures.models = models.bars(u"model"_s, u"型号"_s);
    figures.provinces = provinces.bars(u"province"_s, u"省份"_s);
    figures.purposes = purposes.bars(u"purpose"_s, u"用途"_s);
    figures.companyKinds = companyKinds.bars(u"companyKind"_s, u"企业性质"_s);

    // Sums the states a request can be in once it has reached the step. With 5 contacted, 3
    // shipped and 2 done, the bars are 10, 5 and 2.
    const auto stage = [&](RequestState step, QList<RequestState> reached, const QString& text) {
        qint64 count = 0;
        for (const RequestState state : reached)
            count += states[size_t(state)];
        RequestSlice slice;
        slice.states = reached;
        slice.text = u"状态："_s + text;
        figures.states.push_back({stateText(step), count, slice});
    };
    // The first bar carries the name of the new state but counts every request, those without
    // progress included, so its slice sets no condition on the state.
    RequestSlice every;
    every.text = u"状态：全部申请"_s;
    figures.states.push_back({stateText(RequestState::New), figures.total, every});
    stage(RequestState::Contacted,
          {RequestState::Contacted, RequestState::Shipped, RequestState::Done},
          u"已联系、已寄样或已完成"_s);
    stage(RequestState::Shipped, {RequestState::Shipped, RequestState::Done}, u"已寄样或已完成"_s);
    stage(RequestState::Done, {RequestState::Done}, u"已完成"_s);
    // Refused stands alone and adds to none of the steps before it.
    stage(RequestState::Refused, {RequestState::Refused}, u"已拒绝"_s);

    // contacts has one element more than contactBuckets: the same index serves both here, and the
    // last element is the uncontacted bar added after the loop.
    for (size_t i = 0; i < contactBuckets.size(); ++i) {
        RequestSlice slice;
        slice.contactFrom = contactBuckets[i].from;
        slice.contactTo = contactBuckets[i].to;
        const QString label = QString::fromUtf16(contactBuckets[i].label);
        slice.text = u"首次联系："_s + label;
        figures.contactTimes.push_back({label, contacts[i], slice});
    }
    RequestSlice waiting;
    waiting.uncontacted = true;
    waiting.text = u"首次联系：未联系"_s;
    figures.contactTimes.push_back({u"未联系"_s, contacts.back(), waiting});
    return figures;
}
