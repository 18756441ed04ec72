#pragma once

#include "maker/archive/ReceivedRequest.h"
#include "maker/archive/SqliteStatement.h"
#include "request/RequestMail.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// How the archive's columns hold a request, shared by the code that writes it and the queries of
// the desk's table.

// A date as the archive keeps it: UTC, ISO 8601, so that the text sorts as the time does; empty
// for none.
QString dateText(const QDateTime& date);

// The column that holds a field: its control's name, as the archive has always named it.
QByteArray fieldColumn(const RequestField& field);

// The form's fields, each in a column of its control's name, comma-separated in the form's order.
const QByteArray& fieldColumns();

// The form's fields from a row whose column `first` holds the first of fieldColumns().
RequestTexts textsAt(const Statement& row, int first);

// Every column of a mail's record but its bytes, comma-separated: what requestAt() reads.
const QByteArray& requestColumns();

// The record of a row whose first columns are requestColumns().
ReceivedRequest requestAt(const Statement& row);

// The follow-up row's columns of a request, read from `request_work` joined as `w`, ending with
// the count of the customer's other requests: what progressAt() reads.
const QByteArray& progressColumns();
// The same without that count, for a reading that does not show it: progressColumns() is these,
// then the count.
const QByteArray& workColumns();

// The mail table with each request's follow-up row beside it, as `w`.
const QByteArray& withProgress();

// The follow-up row of a row whose column `first` holds the first of progressColumns().
RequestProgress progressAt(const Statement& row, int first);

// The record and its follow-up row, of a row whose columns are requestColumns(), then
// progressColumns().
ReceivedRequest requestWithProgressAt(const Statement& row);

// A day as the archive keeps it: yyyy-MM-dd; null for none.
QString dayText(const QDate& day);
