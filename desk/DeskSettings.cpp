/*
 * Keeps the desk's settings in QSettings. The functions open the same store through one helper and
 * hold no copy between calls, so what one call writes the next one reads. Values are put in order
 * at the edges: names and domains are trimmed, minutes clamped, and missing entries replaced by a
 * default. The reply account and templates are passed on to their own load and save functions,
 * which work on the same store. The acknowledgement settings are put together from several
 * entries, the reply account and the signature among them.
 */
#include "desk/DeskSettings.h"

#include <QSettings>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace {

// One file for the desk, whatever program name a caller set.
QSettings store() {
    // A QSettings cannot be copied; returning the temporary directly builds it in the caller's
    // place.
    return QSettings(u"sample-request"_s, u"sample-request-desk"_s);
}

QString systemUserName() {
    // The first variable that is not blank wins: with USERNAME unset and USER " li ", the name is
    // "li".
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
    // With the key gone, userName() asks the environment again at each call, so no system name
    // gets fixed in the store.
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
    // A missing or non-numeric entry leaves `number` false and the schedule's default minutes in
    // place; a number outside the bounds becomes the nearer bound.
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

namespace DeskSettings {

ReplyAccount replyAccount() {
    QSettings settings = store();
    return loadReplyAccount(settings);
}

void setReplyAccount(const ReplyAccount& account) {
    QSettings settings = store();
    saveReplyAccount(settings, account);
}

std::vector<ReplyTemplate> replyTemplates() {
    QSettings settings = store();
    return loadReplyTemplates(settings);
}

void setReplyTemplates(const std::vector<ReplyTemplate>& templates) {
    QSettings settings = store();
    saveReplyTemplates(settings, templates);
}

QString signature() {
    // The default counts only while the key is absent: until a signature is saved it follows the
    // user name, but one saved empty stays empty.
    return store().value(u"reply/signature"_s, userName()).toString();
}

void setSignature(const QString& signature) {
    store().setValue(u"reply/signature"_s, signature);
}

QStringList typedOwnDomains() {
    return store().value(u"acknowledgement/ownDomains"_s).toStringList();
}

AcknowledgementSettings acknowledgement(const QString& mailboxUser) {
    QSettings settings = store();
    AcknowledgementSettings acknowledgement;
    acknowledgement.on = settings.value(u"acknowledgement/on"_s, false).toBool();
    acknowledgement.text =
        settings.value(u"acknowledgement/text"_s, builtInAcknowledgementText()).toString();
    acknowledgement.since =
        QDateTime::fromString(settings.value(u"acknowledgement/since"_s).toString(), Qt::ISODate);
    // Never turned on in this program: nothing is older than that.
    if (!acknowledgement.since.isValid())
        acknowledgement.on = false;
    acknowledgement.ownDomains = typedOwnDomains();
    for (const QString& address : {replyAccount().senderAddress, mailboxUser}) {
        if (!address.trimmed().isEmpty())
            acknowledgement.ownAddresses << address.trimmed();
    }
    acknowledgement.signature = signature();
    return acknowledgement;
}

void setAcknowledgement(bool on, const QString& text, const QStringList& ownDomains,
                        const QDateTime& now) {
    QSettings settings = store();
    // Must run before the stored flag is overwritten below, since it compares with the old one.
    // Only a change from off to on writes a new moment; saving a new text while it is already on
    // keeps the earlier one.
    if (on && !settings.value(u"acknowledgement/on"_s, false).toBool())
        settings.setValue(u"acknowledgement/since"_s, now.toUTC().toString(Qt::ISODate));
    settings.setValue(u"acknowledgement/on"_s, on);
    settings.setValue(u"acknowledgement/text"_s, text);
    QStringList domains;
    for (const QString& domain : ownDomains) {
        if (!domain.trimmed().isEmpty())
            domains << domain.trimmed();
    }
    settings.setValue(u"acknowledgement/ownDomains"_s, domains);
}

} // namespace DeskSettings
