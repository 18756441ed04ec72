#include "desk/RequestTableModel.h"

#include "maker/archive/RequestArchive.h"
#include "maker/collect/RequestTable.h"

#include <QFont>

using namespace Qt::StringLiterals;

namespace {

QStringList cellsOf(const RequestRow& row) {
    return requestTableRow({row.sent, row.replyAddress, {}, row.texts, {}});
}

} // namespace

RequestTableModel::RequestTableModel(RequestArchive& archive, QObject* parent)
    : QAbstractTableModel(parent), m_archive(archive), m_headings(requestTableHeadings()) {
    load();
}

void RequestTableModel::setFilter(const RequestFilter& filter) {
    m_filter = filter;
    load();
}

void RequestTableModel::reload() {
    load();
}

void RequestTableModel::load() {
    beginResetModel();
    m_problem.clear();
    m_rows.clear();
    m_cells.clear();
    m_matching = m_archive.countRequests(m_filter, &m_problem);
    endResetModel();
    if (canFetchMore({}))
        fetchMore({});
    Q_EMIT matchingChanged(m_matching);
}

void RequestTableModel::markSeen(int row) {
    RequestRow& request = m_rows.at(std::size_t(row));
    if (!request.unseen || !m_archive.markSeen(request.id))
        return;
    request.unseen = false;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::FontRole});
}

int RequestTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RequestTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant RequestTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || std::size_t(index.row()) >= m_rows.size())
        return {};
    const QStringList& cells = m_cells[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        // A memo shows its first line in the cell; the whole text is in its tooltip and in the
        // request's window.
        const QString& text = cells.value(index.column());
        const qsizetype lineEnd = text.indexOf(u'\n');
        return lineEnd < 0 ? text : text.left(lineEnd).trimmed() + u" …"_s;
    }
    case Qt::ToolTipRole:
        return cells.value(index.column());
    case Qt::FontRole:
        if (m_rows[std::size_t(index.row())].unseen) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::AccessibleDescriptionRole:
        return m_rows[std::size_t(index.row())].unseen ? u"新申请"_s : QString();
    default:
        return {};
    }
}

QVariant RequestTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headings.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RequestTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && qint64(m_rows.size()) < m_matching && m_problem.isEmpty();
}

void RequestTableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    std::vector<RequestRow> page =
        m_archive.requestRows(m_filter, qint64(m_rows.size()), pageRows, &m_problem);
    // Rows stored since the count was taken may leave fewer to read than counted.
    if (page.empty()) {
        m_matching = qint64(m_rows.size());
        return;
    }
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(page.size()) - 1);
    for (RequestRow& row : page) {
        m_cells.push_back(cellsOf(row));
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
}
