#include "desk/DeskSettings.h"

#include <QSettings>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace {

// One file for the desk, whatever program name a caller set.
QSettings store() {
    return QSettings(u"sample-request"_s, u"sample-request-desk"_s);
}

QString systemUserName() {
    for (const char* variable : {"USERNAME", "USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return u"使用者"_s;
}

} // namespace

namespace DeskSettings {

QString userName() {
    const QString stored = store().value(u"desk/userName"_s).toString().trimmed();
    return stored.isEmpty() ? systemUserName() : stored;
}

void setUserName(const QString& name) {
    QSettings settings = store();
    if (name.trimmed().isEmpty())
        settings.remove(u"desk/userName"_s);
    else
        settings.setValue(u"desk/userName"_s, name.trimmed());
}

ReadingSchedule readingSchedule() {
    QSettings settings = store();
    ReadingSchedule schedule;
    schedule.on = settings.value(u"reading/scheduled"_s, schedule.on).toBool();
    bool number = false;
    const int minutes = settings.value(u"reading/minutes"_s).toInt(&number);
    if (number)
        schedule.minutes =
            qBound(ReadingSchedule::fewestMinutes, minutes, ReadingSchedule::mostMinutes);
    return schedule;
}

void setReadingSchedule(const ReadingSchedule& schedule) {
    QSettings settings = store();
    settings.setValue(u"reading/scheduled"_s, schedule.on);
    settings.setValue(u"reading/minutes"_s, qBound(ReadingSchedule::fewestMinutes, schedule.minutes,
                                                   ReadingSchedule::mostMinutes));
}

bool keepsInTray() {
    return store().value(u"window/keepInTray"_s, false).toBool();
}

void setKeepsInTray(bool keep) {
    store().setValue(u"window/keepInTray"_s, keep);
}

} // namespace DeskSettings
