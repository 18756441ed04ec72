#pragma once

#include "maker/deployment/PickListEntries.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

// One pick list as the maker edits it, each entry with the list that hangs from it (a province's
// cities). Every change keeps the rules of PickListEntries.h: what would break one is refused,
// with the reason.
class PickListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setEntries(const QStringList& entries, const QList<QStringList>& children = {});
    QStringList entries() const;
    QStringList children(int row) const;
    void setChildren(int row, const QStringList& children);

    // Adds one entry at the end. Returns why it was refused; empty when it was added.
    QString add(const QString& text);
    // Adds many at the end (pastedEntries).
    PastedEntries paste(const QString& text);
    // Removes the rows, children and all; neighbouring rows in one step.
    void remove(QList<int> rows);
    // Moves a row by `offset` places, its children with it; false when it would leave the list.
    bool move(int row, int offset);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // An entry edited in place: refused (refused() says why) when it breaks a rule.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    void refused(const QString& problem);
    // Emitted after every change the maker made.
    void edited();

private:
    struct Row {
        QString entry;
        QStringList children;
    };
    QList<Row> m_rows;
};
