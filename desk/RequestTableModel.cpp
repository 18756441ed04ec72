#include "desk/RequestTableModel.h"

#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestCounter.h"
#include "maker/archive/RequestMessages.h"
#include "maker/archive/RequestWork.h"
#include "maker/archive/WaitingTime.h"
#include "maker/collect/RequestTable.h"
#include "settings/Clock.h"
#include "settings/OutsideText.h"

#include <QColor>
#include <QFont>

#include <algorithm>

using namespace Qt::StringLiterals;

RequestTableModel::RequestTableModel(RequestArchive& archive, QObject* parent, const Clock* clock)
    : QAbstractTableModel(parent), m_archive(archive), m_clock(clock),
      m_counter(new RequestCounter(archive.filePath(), this)),
      m_headings(requestTableHeadings() << u"等待"_s << u"同一客户"_s),
      m_stateColumn(int(m_headings.indexOf(u"状态"_s))) {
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

void RequestTableModel::load(qint64 limit, std::optional<std::vector<ReceivedRequest>> read) {
    m_counter->stop();
    beginResetModel();
    m_problem.clear();
    m_rows.clear();
    m_cells.clear();
    m_matching = unknownCount;
    // The first page is in before the view hears of the reset: it paints the new rows at once.
    std::vector<ReceivedRequest> page = read ? std::move(*read) : readPage(limit);
    if (read)
        m_more = qint64(page.size()) == limit;
    append(page);
    endResetModel();
    if (m_more)
        m_counter->start(m_filter);
    else
        setMatching(qint64(m_rows.size()));
}

std::vector<ReceivedRequest> RequestTableModel::readPage(qint64 limit) {
    std::vector<ReceivedRequest> page = m_archive.requestRows(
        m_filter, m_rows.empty() ? nullptr : &m_rows.back(), limit, &m_problem);
    m_more = qint64(page.size()) == limit && m_problem.isEmpty();
    return page;
}

void RequestTableModel::refresh() {
    // The overdue and the follow-up filters count from now, which has moved since.
    if (m_filter.now.isValid())
        m_filter.now = now();
    const qint64 loaded = qMax(qint64(m_rows.size()), qint64(pageRows));
    QString problem;
    std::vector<ReceivedRequest> rows = m_archive.requestRows(m_filter, nullptr, loaded, &problem);
    if (!problem.isEmpty()) {
        // Kept as shown; the next change of the archive reads again.
        m_problem = problem;
        return;
    }
    const bool same =
        rows.size() == m_rows.size() &&
        std::equal(rows.begin(), rows.end(), m_rows.begin(),
                   [](const ReceivedRequest& a, const ReceivedRequest& b) { return a.id == b.id; });
    if (!same) {
        load(loaded, std::move(rows));
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m_cells[i] = requestTableRow(rows[i]);
        m_rows[i] = std::move(rows[i]);
    }
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QDateTime RequestTableModel::now() const {
    return m_clock ? m_clock->now() : QDateTime::currentDateTime();
}

std::vector<SeenRequest> RequestTableModel::seen(const QList<int>& rows) const {
    std::vector<SeenRequest> seen;
    for (const int row : rows) {
        if (row >= 0 && std::size_t(row) < m_rows.size())
            seen.push_back(
                {m_rows[std::size_t(row)].id, m_rows[std::size_t(row)].progress.version});
    }
    return seen;
}

bool RequestTableModel::isOverdue(int row) const {
    const RequestProgress& progress = m_rows.at(std::size_t(row)).progress;
    // A request read from files alone has no follow-up row, and no promise to keep.
    return !progress.reference.isEmpty() && progress.state == RequestState::New &&
           ::isOverdue(progress.arrived, progress.firstContact, now());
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
    bool changed = false;
    if (request.unseen && m_archive.markSeen(request.id)) {
        request.unseen = false;
        changed = true;
    }
    if (request.progress.unreadReplies > 0 && RequestMessages(m_archive).markSeen(request.id)) {
        request.progress.unreadReplies = 0;
        changed = true;
    }
    if (changed)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1),
                           {Qt::FontRole, Qt::DisplayRole, Qt::AccessibleDescriptionRole});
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
    const ReceivedRequest& request = m_rows[std::size_t(index.row())];
    if (index.column() == waitingColumn() || index.column() == sameCustomerColumn()) {
        const RequestProgress& progress = request.progress;
        if (role == Qt::DisplayRole && index.column() == waitingColumn())
            return waitingText(progress.arrived, progress.firstContact, now());
        if (role == Qt::DisplayRole) {
            const int others = progress.sameCustomerCount;
            if (others >= RequestProgress::sameCustomerShown)
                return u"%1+"_s.arg(RequestProgress::sameCustomerShown);
            return others > 0 ? QString::number(others) : QString();
        }
        if (role == Qt::ToolTipRole && index.column() == waitingColumn())
            return isOverdue(index.row()) ? u"超过24小时未联系"_s : QString();
        if (role == Qt::ToolTipRole)
            return QString();
    }
    const int unreadReplies = request.progress.unreadReplies;
    if (index.column() == m_stateColumn && unreadReplies > 0) {
        if (role == Qt::DisplayRole)
            return cells.value(index.column()) + u" · 新回复"_s;
        if (role == Qt::ToolTipRole)
            return u"客户有 %1 封回复未读"_s.arg(unreadReplies);
    }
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
        if (request.unseen || unreadReplies > 0) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::AccessibleDescriptionRole: {
        QStringList said;
        if (request.unseen)
            said << u"新申请"_s;
        if (unreadReplies > 0)
            said << u"有新回复"_s;
        if (isOverdue(index.row()))
            said << u"超过24小时未联系"_s;
        return said.join(u"，"_s);
    }
    case Qt::BackgroundRole:
        // Light enough that the text stays readable in the row's own colour.
        return isOverdue(index.row()) ? QVariant(QColor(255, 224, 220)) : QVariant();
    case Qt::ForegroundRole:
        return isOverdue(index.row()) ? QVariant(QColor(150, 20, 10)) : QVariant();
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
