#pragma once

#include "maker/statistics/StatisticsTables.h"

#include <QAbstractTableModel>

// A chart's figures as a table beside it, for a screen reader and for the keyboard: a row per bar
// or point. Its values from the archive are shown as outside text.
class FigureTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(const FigureTable& table);
    const FigureTable& table() const { return m_table; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    FigureTable m_table;
};
