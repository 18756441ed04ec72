#include "maker/deployment/PickListModel.h"

#include "settings/OutsideText.h"

#include <algorithm>
#include <functional>

// Takes the entries unchecked, as they stand. When `children` is shorter than `entries`, value()
// gives the remaining rows empty lists.
void PickListModel::setEntries(const QStringList& entries, const QList<QStringList>& children) {
    beginResetModel();
    m_rows.clear();
    for (qsizetype i = 0; i < entries.size(); ++i)
        m_rows.append({entries.at(i), children.value(i)});
    endResetModel();
}

QStringList PickListModel::entries() const {
    QStringList list;
    for (const Row& row : m_rows)
        list << row.entry;
    return list;
}

QStringList PickListModel::children(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).children : QStringList();
}

// Equal children return early, so writing the same list back does not count as an edit. No
// dataChanged is needed, as data() does not show children.
void PickListModel::setChildren(int row, const QStringList& children) {
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).children == children)
        return;
    m_rows[row].children = children;
    Q_EMIT edited();
}

QString PickListModel::add(const QString& text) {
    if (QString problem = entryProblem(text, entries()); !problem.isEmpty())
        return problem;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.append({normalizedEntry(text), {}});
    endInsertRows();
    Q_EMIT edited();
    return {};
}

PastedEntries PickListModel::paste(const QString& text) {
    PastedEntries pasted = pastedEntries(text, entries());
    if (!pasted.problem.isEmpty() || pasted.entries.isEmpty())
        return pasted;
    // The last row is inclusive: two entries added to three rows announce 3 to 4. An empty paste
    // would give a last row before the first, hence the return above.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + pasted.entries.size() - 1));
    for (const QString& entry : pasted.entries)
        m_rows.append({entry, {}});
    endInsertRows();
    Q_EMIT edited();
    return pasted;
}

void PickListModel::remove(QList<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int row) { return row < 0 || row >= m_rows.size(); }),
               rows.end());
    // A run of neighbouring rows goes in one step: all of a long list at once costs one pass.
    for (qsizetype at = 0; at < rows.size();) {
        qsizetype end = at + 1;
        while (end < rows.size() && rows.at(end) == rows.at(end - 1) - 1)
            ++end;
        const int first = rows.at(end - 1);
        beginRemoveRows({}, first, rows.at(at));
        m_rows.remove(first, rows.at(at) - first + 1);
        endRemoveRows();
        at = end;
    }
    if (!rows.isEmpty())
        Q_EMIT edited();
}

bool PickListModel::move(int row, int offset) {
    const int target = row + offset;
    if (offset == 0 || row < 0 || row >= m_rows.size() || target < 0 || target >= m_rows.size())
        return false;
    // beginMoveRows names the row the moved one goes before, counted before the move.
    beginMoveRows({}, row, row, {}, offset > 0 ? target + 1 : target);
    // QList counts the target after the move, unlike the call above: moving row 1 down by one
    // announces 3 there but passes 2 here.
    m_rows.move(row, target);
    endMoveRows();
    Q_EMIT edited();
    return true;
}

// Rows have no child rows in the model, so a valid parent has none; an entry's children are
// reached through children().
int PickListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PickListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // config.xml is the maker's, but may come from anywhere: an entry shows as one bounded line
    // with its controls visible, and is edited as it is.
    if (role == Qt::DisplayRole)
        return shownLine(m_rows.at(index.row()).entry);
    if (role == Qt::EditRole)
        return m_rows.at(index.row()).entry;
    return {};
}

bool PickListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_rows.size())
        return false;
    const QString text = value.toString();
    const QString entry = normalizedEntry(text);
    if (entry == m_rows.at(index.row()).entry)
        return true; // spaces added at an end only: nothing changes
    // The row's own old text is left out, so that only the other entries can make the new one a
    // repeat.
    QStringList others = entries();
    others.removeAt(index.row());
    if (const QString problem = entryProblem(text, others); !problem.isEmpty()) {
        Q_EMIT refused(problem);
        return false;
    }
    m_rows[index.row()].entry = entry;
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    Q_EMIT edited();
    return true;
}

Qt::ItemFlags PickListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}
