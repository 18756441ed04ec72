/*
 * Appends one worksheet to an open workbook and fills it row by row, choosing number or text for
 * each cell; the first write that fails ends the work with the library's message.
 */
#include "maker/collect/FiguresSheet.h"

#include "settings/OutsideText.h"

#include <xlsxwriter.h>

const char* addFiguresSheet(lxw_workbook* workbook, const QString& name,
                            const std::vector<QStringList>& rows) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.toUtf8().constData());
    if (!sheet)
        return lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED);
    lxw_format* title = workbook_add_format(workbook);
    format_set_bold(title);
    worksheet_set_column(sheet, 0, 0, 28, nullptr);
    worksheet_set_column(sheet, 1, 3, 14, nullptr);
    for (size_t row = 0; row < rows.size(); ++row) {
        const QStringList& cells = rows[row];
        for (qsizetype column = 0; column < cells.size(); ++column) {
            bool number = false;
            // The first column is not parsed, so a label such as "2024" stays text. In the row
            // {"2024", "12", "n/a"}, 12 is written as a number, while "n/a" leaves `number` false
            // and is written as text.
            const double value = column > 0 ? cells.at(column).toDouble(&number) : 0;
            const lxw_error error =
                number
                    ? worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), value,
                                             nullptr)
                    : worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column),
                                             shownLine(cells.at(column), 200).toUtf8().constData(),
                                             cells.size() == 1 ? title : nullptr);
            if (error)
                return lxw_strerror(error);
        }
    }
    return nullptr;
}
