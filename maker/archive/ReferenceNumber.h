#pragma once

#include <QDate>
#include <QString>

#include <optional>

// A request's reference number (申请编号): SR-YYYYMMDD-NNNN, the day of its arrival in local time
// and that day's sequence from 0001, in the order the requests entered the archive (more than
// 9999 in one day take five digits). Given in the transaction that stores the request, unique in
// the archive, never changed.

QString referenceNumber(const QDate& day, int sequence);

struct ReferenceParts {
    QDate day;
    int sequence = 0;
};
// The parts of a reference number; nothing for a text that is not one.
std::optional<ReferenceParts> referenceParts(const QString& text);
