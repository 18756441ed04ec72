#pragma once

#include <QDateTime>

#include <chrono>
#include <optional>

// How often the desk reads the mailbox by itself, as the maker set it.
struct ReadingSchedule {
    static constexpr int defaultMinutes = 10;
    static constexpr int fewestMinutes = 1;
    static constexpr int mostMinutes = 24 * 60;

    bool on = true;
    int minutes = defaultMinutes; // within fewestMinutes … mostMinutes

    bool operator==(const ReadingSchedule&) const = default;
};

// When the next reading of the schedule is due: an interval after the desk started, after the
// last reading ended (the maker's own, the schedule's or an import), or after the schedule was
// turned on or changed; so a reading that just ran is never repeated at once. Nothing is due while
// a reading runs, while the schedule is off, or after a scheduled reading found no password,
// until the maker reads once himself: the schedule never asks for the password.
class ReadingTimetable {
public:
    // `minute` is a minute but in tests, which run the schedule faster.
    ReadingTimetable(const ReadingSchedule& schedule, const QDateTime& start,
                     std::chrono::milliseconds minute = std::chrono::minutes(1));

    const ReadingSchedule& schedule() const { return m_schedule; }
    // A new interval counts from `now`, or from the last reading's end when that is later.
    void setSchedule(const ReadingSchedule& schedule, const QDateTime& now);
    void readingStarted();
    // `byMaker`: the maker's own 收取新申请, which ends a wait for the password.
    void readingEnded(const QDateTime& now, bool byMaker);
    // A scheduled reading found no password it could use without asking.
    void waitForMaker();
    bool waitsForMaker() const { return m_waitsForMaker; }
    // The maker saved the mailbox's settings: the password may be there now.
    void stopWaitingForMaker() { m_waitsForMaker = false; }
    bool readingRuns() const { return m_running; }

    // None while nothing is due at any time; a moment in the past means now. A last mark after
    // `now` (the clock was set back) counts from `now` instead.
    std::optional<QDateTime> nextDue(const QDateTime& now);
    bool isDue(const QDateTime& now);

private:
    ReadingSchedule m_schedule;
    QDateTime m_mark; // where the interval counts from
    std::chrono::milliseconds m_minute;
    bool m_running = false;
    bool m_waitsForMaker = false;
};
