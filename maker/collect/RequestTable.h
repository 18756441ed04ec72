#pragma once

#include "maker/archive/ReceivedRequest.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The table of requests: the date the mail was sent, the address an answer goes to
// (replyAddressOf: empty when the request names none), then the form's fields (requestFields,
// headed by their headings) in the order the body holds them. Every cell is the field's text; a
// memo's final line break is left out, its inner ones stay.
QStringList requestTableHeadings();
QStringList requestTableRow(const ReceivedRequest& request);

// Write the headings and one row per request; an empty result means success, otherwise a
// Chinese text saying what went wrong. A file is replaced only once it has been written whole.

// UTF-8 with a byte-order mark (Excel then reads Chinese text right), RFC 4180 quoting, CR LF.
QString writeCsv(const QString& path, const std::vector<ReceivedRequest>& rows);
// One sheet (requestSheetName), the heading row frozen. A column whose every value is a plain
// number (digits, no leading zero, perhaps a fraction: 申请数量, 预计用量 …) holds numbers, so
// that a spreadsheet sums it; every other cell is a text cell, phone numbers always. Line breaks
// in a cell are LF, and such a cell wraps, so that Excel shows its lines. Each column is as wide as
// its widest line, heading included, within 8 to 60 characters. What the workbook could not hold
// as it is (a control character, a text beyond Excel's limit for a cell) is changed, and said in
// `notes`, one line each, naming the mail or the row: the file is written all the same.
QString writeXlsx(const QString& path, const std::vector<ReceivedRequest>& rows,
                  QStringList& notes);

QString requestSheetName();

// The same tables a row at a time, for more rows than should be held at once: the file is made
// beside `path` and takes its place at finish(); a writer dropped before, or one that failed,
// leaves `path` as it was and no file of its own. Each step returns what went wrong, empty on
// success; start… returns null, with the problem, when the file cannot be begun.
class RequestTableWriter {
public:
    virtual ~RequestTableWriter() = default;
    virtual QString add(const ReceivedRequest& request) = 0;
    // After the requests, before finish(): a workbook's sheet of figures (FiguresSheet.h); a CSV
    // has none.
    virtual QString addSheet(const QString& name, const std::vector<QStringList>& rows) {
        Q_UNUSED(name);
        Q_UNUSED(rows);
        return {};
    }
    // `notes` as writeXlsx gives them.
    virtual QString finish(QStringList& notes) = 0;
};
std::unique_ptr<RequestTableWriter> startCsv(const QString& path, QString& problem);
// `numberColumns` (NumberColumns::columns of the same rows, looked at before) names the columns
// written as numbers; without it every cell is text.
std::unique_ptr<RequestTableWriter> startXlsx(const QString& path, QString& problem,
                                              std::vector<bool> numberColumns = {});

// Which columns of the table hold only plain numbers, over every row measured: a workbook's
// column holds numbers only when each of its values is one, so the rows are looked at before the
// first is written.
class NumberColumns {
public:
    NumberColumns();
    void measure(const ReceivedRequest& request);
    // A column each; none of them before a row was measured.
    std::vector<bool> columns() const;

private:
    std::vector<bool> m_numbers;
    bool m_measured = false;
};

// Whether the file at `path` is a table these writers write, so that replacing it loses nothing
// else: a CSV whose first line is the heading line (with or without the byte-order mark, as a
// spreadsheet may save it again), a workbook holding the sheet requestSheetName, or an empty file.
bool isRequestTable(const QString& path);
