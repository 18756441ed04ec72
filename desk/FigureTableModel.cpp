/*
 * Serves a FigureTable to Qt's views as a flat, read-only table. setTable() replaces the whole
 * copy inside a model reset, so views drop their old indexes and read the sizes anew.
 */
#include "desk/FigureTableModel.h"

#include "settings/OutsideText.h"

void FigureTableModel::setTable(const FigureTable& table) {
    beginResetModel();
    m_table = table;
    endResetModel();
}

int FigureTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int FigureTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_table.headings.size());
}

QVariant FigureTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_table.rows.size())
        return {};
    const QStringList& row = m_table.rows.at(size_t(index.row()));
    // A row may be shorter than the headings; its missing cells stay empty.
    if (index.column() >= row.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return shownLine(row.at(index.column()), 80);
    // The first column keeps the view's default alignment; the others are set to the right.
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant FigureTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_table.headings.size())
        return m_table.headings.at(section);
    // The base class numbers the sections from 1, which gives the rows their headers.
    return QAbstractTableModel::headerData(section, orientation, role);
}
