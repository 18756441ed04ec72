/*
 * Writes and parses reference numbers: sequence 7 of 4 January 2027 gives SR-20270104-0007.
 */
#include "maker/archive/ReferenceNumber.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString referenceNumber(const QDate& day, int sequence) {
    return u"SR-%1-%2"_s.arg(day.toString(u"yyyyMMdd"_s)).arg(sequence, 4, 10, QChar(u'0'));
}

std::optional<ReferenceParts> referenceParts(const QString& text) {
    static const QRegularExpression shape(u"^SR-([0-9]{8})-([0-9]{4,})$"_s);
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    ReferenceParts parts{QDate::fromString(match.captured(1), u"yyyyMMdd"_s),
                         match.captured(2).toInt()};
    // Refuses impossible days such as 20270230, the sequence 0000, and one too large for int, for
    // which toInt() gives 0.
    if (!parts.day.isValid() || parts.sequence < 1)
        return std::nullopt;
    return parts;
}
