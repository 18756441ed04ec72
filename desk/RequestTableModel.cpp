#include "desk/RequestTableModel.h"

#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestCounter.h"
#include "maker/collect/RequestTable.h"
#include "settings/OutsideText.h"

#include <QFont>

using namespace Qt::StringLiterals;

RequestTableModel::RequestTableModel(RequestArchive& archive, QObject* parent)
    : QAbstractTableModel(parent), m_archive(archive),
      m_counter(new RequestCounter(archive.filePath(), this)), m_headings(requestTableHeadings()) {
    connect(m_counter, &RequestCounter::counted, this,
            [this](qint64 matching, const QString& problem) {
                if (!problem.isEmpty() && m_problem.isEmpty())
                    m_problem = problem;
                setMatching(matching);
            });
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
    m_counter->stop();
    beginResetModel();
    m_problem.clear();
    m_rows.clear();
    m_cells.clear();
    m_matching = unknownCount;
    // The first page is in before the view hears of the reset: it paints the new rows at once.
    std::vector<ReceivedRequest> page = readPage();
    append(page);
    endResetModel();
    if (m_more)
        m_counter->start(m_filter);
    else
        setMatching(qint64(m_rows.size()));
}

std::vector<ReceivedRequest> RequestTableModel::readPage() {
    std::vector<ReceivedRequest> page = m_archive.requestRows(
        m_filter, m_rows.empty() ? nullptr : &m_rows.back(), pageRows, &m_problem);
    m_more = qint64(page.size()) == pageRows && m_problem.isEmpty();
    return page;
}

void RequestTableModel::append(std::vector<ReceivedRequest>& page) {
    m_rows.reserve(m_rows.size() + page.size());
    for (ReceivedRequest& row : page) {
        m_cells.push_back(requestTableRow(row));
        m_rows.push_back(std::move(row));
    }
}

void RequestTableModel::setMatching(qint64 matching) {
    m_matching = matching;
    Q_EMIT matchingChanged(m_matching);
}

void RequestTableModel::markSeen(int row) {
    ReceivedRequest& request = m_rows.at(std::size_t(row));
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
        return lineEnd < 0 ? shownLine(text)
                           : shownLine(QStringView(text).first(lineEnd).trimmed()) + u" …"_s;
    }
    case Qt::ToolTipRole:
        // Its first lines, as text: a cell's value never reaches Qt as markup.
        return toolTipText(cells.value(index.column()));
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
    return !parent.isValid() && m_more;
}

void RequestTableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    std::vector<ReceivedRequest> page = readPage();
    if (!page.empty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(page.size()) - 1);
        append(page);
        endInsertRows();
    }
    // Every row read: they are the count, whatever a count in progress would say (it may have
    // seen rows stored since).
    if (!m_more && m_matching != qint64(m_rows.size())) {
        m_counter->stop();
        setMatching(qint64(m_rows.size()));
    }
}
