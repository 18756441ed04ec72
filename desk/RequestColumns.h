#pragma once

#include <QString>
#include <QStringList>

class QHeaderView;
class RequestTableModel;

// The requests table's columns as the maker arranges them: which are shown, their order and
// widths, kept per user (QSettings) from one page to the next. The header's context menu shows
// or hides each column; dragging a heading moves it.
//
// The columns the maker works from lead: when the request was sent, where it stands, how long it
// waits, who asks; the others follow in the export's order.
QStringList leadingRequestColumns();

// Arranges `header` (over `model`) as the maker left it, or in the leading order the first time,
// and keeps every change the maker makes to it. The header's state is stored as a whole; one of
// another set of columns (an older desk's) is set aside for the leading order.
void arrangeRequestColumns(QHeaderView* header, const RequestTableModel& model);
