#pragma once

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

// The form's fields, each in a column of its control's name, comma-separated in the form's order.
const QByteArray& fieldColumns();

// The form's fields from a row whose column `first` holds the first of fieldColumns().
RequestTexts textsAt(const Statement& row, int first);
