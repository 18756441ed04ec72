#pragma once

#include "maker/archive/RequestStates.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The requests behind one bar or point of a chart (the desk's 统计 page), narrowing what the rest
// of a filter lets through. Empty parts do not narrow.
struct RequestSlice {
    QString field;            // a field's domain name (model, province, purpose, companyKind …)
    QStringList values;       // the field holds one of these, whole ("" for a field left empty)
    bool otherValues = false; // … or, when set, none of them: a chart's 其他
    QList<RequestState> states = {}; // any of these
    QDate from = {};                 // the first day sent, local time
    QDate to = {};                   // the last day sent, local time
    // The first contact at least / less than this many seconds after the arrival.
    std::optional<qint64> contactFrom = {};
    std::optional<qint64> contactTo = {};
    bool uncontacted = false; // no first contact yet
    QString text = {};        // what the part is, for the maker: "型号：NV-100"

    bool isEmpty() const { return *this == RequestSlice{}; }
    bool operator==(const RequestSlice&) const = default;
};

// What the desk's table shows of the archive's requests. Empty parts do not narrow.
struct RequestFilter {
    // Words separated by spaces; a request is shown when every word is found in one of its
    // columns (date and time as the table shows them, reply address, any field), letters
    // compared without case. A phone number is found however its digits are grouped.
    QString search;
    QDate from;                      // the first day sent, local time
    QDate to;                        // the last day sent, local time
    QString province;                // the field `province`, whole
    QString model;                   // the field `model`, whole
    QList<RequestState> states = {}; // any of these; empty: every state
    QString owner = {};              // 负责人, whole
    // Still waiting for the first contact 24 hours after arrival (isOverdue()), at `now`.
    bool overdue = false;
    // A follow-up date on or before `now`'s local day.
    bool followUpDue = false;
    // The injected clock's now, for `overdue` and `followUpDue`; the system's when invalid.
    QDateTime now = {};
    // A chart's part, chosen on the 统计 page.
    RequestSlice slice = {};

    bool operator==(const RequestFilter&) const = default;
};

// The filter as an SQL condition over the archive's mail table, with its values in the order of
// the condition's placeholders; and its words alone as a condition over the search index, which
// holds one row per request (searchOnly: nothing else narrows, so counting the index's rows
// counts the requests shown).
struct FilterSql {
    QByteArray condition;
    QStringList values;
    QByteArray search; // empty without words
    QStringList searchValues;
    // The same words as a test of one row of the search index (its `text`), finding what
    // `search` finds: for reading the requests newest first and testing each.
    QByteArray rowSearch;
    QStringList rowSearchValues;
    bool hasPhrases = false; // a word of three characters or more: the index lists its rows
    bool searchOnly = false;
};
FilterSql filterSql(const RequestFilter& filter);

// A phone number's digits as the search index holds them: without spaces and dashes, a leading
// +86 or 0086 (or another +) left out.
QString phoneDigits(const QString& text);
