// The text form of sendDateTime: year first, with the locale's own separators.

#include "settings/SettingsDocument.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The first separator between two fields of a QLocale format, skipping quoted literals and
// spaces: "/" for "yyyy/M/d", "." for "dd.MM.yy" and "H.mm", "-" for "yyyy-MM-dd".
QChar separatorOf(const QString& format, QChar fallback) {
    bool quoted = false;
    bool afterField = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
        } else if (quoted || c.isSpace()) {
            continue;
        } else if (c.isLetter()) {
            afterField = true;
        } else if (afterField) {
            return c;
        }
    }
    return fallback;
}

QChar dateSeparatorOf(const QLocale& locale) {
    return separatorOf(locale.dateFormat(QLocale::ShortFormat), u'/');
}

QChar timeSeparatorOf(const QLocale& locale) {
    return separatorOf(locale.timeFormat(QLocale::ShortFormat), u':');
}

QString twoDigits(int value) {
    return u"%1"_s.arg(value, 2, 10, QChar(u'0'));
}

QString characterClass(const QString& characters) {
    QString pattern = u"["_s;
    for (const QChar c : characters)
        pattern += QRegularExpression::escape(QString(c));
    return pattern + u']';
}

std::optional<QDateTime> validLocalTime(QDate date, QTime time) {
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime result(date, time);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

// The stored form: year first whatever the locale's date order, with any of the separators
// the stored text may have been written with under one locale or another.
std::optional<QDateTime> parseYearFirst(const QString& text, const QLocale& locale) {
    const QString dateSeparators = characterClass(u"/-."_s + dateSeparatorOf(locale));
    const QString timeSeparators = characterClass(u":."_s + timeSeparatorOf(locale));
    const QRegularExpression pattern(
        uR"(^([0-9]{4})(%1)([0-9]{1,2})\2([0-9]{1,2}) +([0-9]{1,2})(%2)([0-9]{1,2})\6([0-9]{1,2})$)"_s
            .arg(dateSeparators, timeSeparators));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto field = [&match](int index) {
        return match.captured(index).toInt();
    };
    return validLocalTime(QDate(field(1), field(3), field(4)), QTime(field(5), field(7), field(8)));
}

bool hasTwoDigitYear(const QString& format) {
    return format.contains(u"yy"_s) && !format.contains(u"yyyy"_s);
}

// The locale's own short date-time form, as a person of that locale would write it by hand.
std::optional<QDateTime> parseLocaleShortForm(const QString& text, const QLocale& locale) {
    const QString format = locale.dateTimeFormat(QLocale::ShortFormat);
    QDateTime parsed = locale.toDateTime(text, format);
    if (!parsed.isValid())
        return std::nullopt;
    // Qt reads a two-digit year as 19xx; no request was ever recorded before 2000.
    if (hasTwoDigitYear(format) && parsed.date().year() < 2000)
        parsed = parsed.addYears(100);
    return validLocalTime(parsed.date(), parsed.time());
}

} // namespace

QString formatSendDateTime(const QDateTime& localTime, const QLocale& locale) {
    const QDateTime local = localTime.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    const QString dateSeparator(dateSeparatorOf(locale));
    const QString timeSeparator(timeSeparatorOf(locale));
    return u"%1%2%3%2%4 %5%6%7%6%8"_s.arg(
        u"%1"_s.arg(date.year(), 4, 10, QChar(u'0')), dateSeparator, twoDigits(date.month()),
        twoDigits(date.day()), twoDigits(time.hour()), timeSeparator, twoDigits(time.minute()),
        twoDigits(time.second()));
}

std::optional<QDateTime> parseSendDateTime(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const auto stored = parseYearFirst(trimmed, locale))
        return stored;
    return parseLocaleShortForm(trimmed, locale);
}
