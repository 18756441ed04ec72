/*
 * Keeps one mark in time and derives the next due moment from it; a running reading or a wait for
 * the maker holds the answer back without moving the mark.
 */
#include "maker/collect/ReadingSchedule.h"

#include <QtGlobal>

ReadingTimetable::ReadingTimetable(const ReadingSchedule& schedule, const QDateTime& start,
                                   std::chrono::milliseconds minute)
    : m_schedule(schedule), m_mark(start), m_minute(minute) {}

void ReadingTimetable::setSchedule(const ReadingSchedule& schedule, const QDateTime& now) {
    if (schedule == m_schedule)
        return;
    // Turned on again, or a shorter interval: not a reading the moment the maker clicks.
    m_schedule = schedule;
    m_mark = qMax(m_mark, now);
}

void ReadingTimetable::readingStarted() {
    m_running = true;
}

void ReadingTimetable::readingEnded(const QDateTime& now, bool byMaker) {
    m_running = false;
    m_mark = now;
    if (byMaker)
        m_waitsForMaker = false;
}

void ReadingTimetable::waitForMaker() {
    m_waitsForMaker = true;
}

std::optional<QDateTime> ReadingTimetable::nextDue(const QDateTime& now) {
    if (!m_schedule.on || m_running || m_waitsForMaker)
        return std::nullopt;
    // Stored, not only used for this answer: with the mark at 12:00, a clock set back to 11:00 and
    // 10 minutes, the reading is due at 11:10. Taken afresh at each call, the mark would move
    // along with `now`.
    m_mark = qMin(m_mark, now);
    const int minutes =
        qBound(ReadingSchedule::fewestMinutes, m_schedule.minutes, ReadingSchedule::mostMinutes);
    return m_mark.addMSecs(minutes * m_minute.count());
}

bool ReadingTimetable::isDue(const QDateTime& now) {
    const std::optional<QDateTime> due = nextDue(now);
    return due && *due <= now;
}
