#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct lxw_workbook;

// A sheet of figures after a workbook's requests (the 统计 page's tables): each row's first cell
// a text, bounded and its controls visible (a value from the archive may stand there); the
// other cells numbers where they are, texts otherwise; a row of one cell, a title, bold. Null
// when written, else libxlsxwriter's error.
const char* addFiguresSheet(lxw_workbook* workbook, const QString& name,
                            const std::vector<QStringList>& rows);
