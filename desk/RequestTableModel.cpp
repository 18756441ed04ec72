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
    load();
}

void RequestTableModel::setFilter(const RequestFilter& filter) {
    m_filter = filter;
    load();
}

void RequestTableModel::seek(const RequestFilter& filter) {
    m_filter = filter;
    m_seeking = true;
    const QDateTime at = now();
    m_counter->run([this, filter, at](RequestArchive& archive, const QString& opened,
                                      const RequestCounter::Teller& tell) {
        QString problem = opened;
        auto page = std::make_shared<std::vector<ReceivedRequest>>();
        if (problem.isEmpty())
            *page = archive.requestRows(filter, nullptr, pageRows, &problem);
        const bool more = qint64(page->size()) == pageRows && problem.isEmpty();
        const bool wanted = tell([this, page, problem, more] {
            m_seeking = false;
            show(*page, problem, more);
        });
        if (wanted && problem.isEmpty())
            tellCounts(archive, filter, at, more, tell);
    });
}

void RequestTableModel::reload() {
    load();
}

void RequestTableModel::load(qint64 limit, std::optional<std::vector<ReceivedRequest>> read) {
    // What this thread reads now supersedes a page still read in the counter's.
    m_counter->stop();
    m_seeking = false;
    QString problem;
    std::vector<ReceivedRequest> page =
        read ? std::move(*read) : m_archive.requestRows(m_filter, nullptr, limit, &problem);
    show(page, problem, qint64(page.size()) == limit && problem.isEmpty());
    count(m_more);
}

void RequestTableModel::show(std::vector<ReceivedRequest>& page, const QString& problem,
                             bool more) {
    beginResetModel();
    m_problem = problem;
    m_rows.clear();
    m_cells.clear();
    m_shown.clear();
    m_more = more;
    m_matching = unknownCount;
    m_readAt = now();
    // The first page is in before the view hears of the reset: it paints the new rows at once.
    append(page);
    endResetModel();
    if (!m_more)
        setMatching(qint64(m_rows.size()));
}

void RequestTableModel::count(bool whole) {
    m_counter->run(
        [this, filter = m_filter, at = now(), whole](RequestArchive& archive, const QString& opened,
                                                     const RequestCounter::Teller& tell) {
            if (opened.isEmpty())
                tellCounts(archive, filter, at, whole, tell);
            else
                tell([this, opened] { m_problem = opened; });
        });
}

void RequestTableModel::tellCounts(RequestArchive& archive, const RequestFilter& filter,
                                   const QDateTime& at, bool whole,
                                   const std::function<bool(std::function<void()>)>& tell) {
    QString problem;
    RequestFilter others = filter;
    others.overdue = false;
    // Each answer told as soon as it is known; a newer reading stops the rest.
    auto counts = archive.stateCounts(others, &problem);
    if (!tell([] {}))
        return;
    const qint64 overdue = archive.overdueCount(at, &problem);
    if (!tell([this, counts = std::move(counts), overdue] {
            m_stateCounts = counts;
            m_overdue = overdue;
            Q_EMIT stateCountsChanged();
        }) ||
        !whole)
        return;
    const qint64 matching = archive.countRequests(filter, &problem);
    tell([this, matching, problem] {
        if (!problem.isEmpty() && m_problem.isEmpty())
            m_problem = problem;
        setMatching(matching);
    });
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
        !m_seeking && rows.size() == m_rows.size() &&
        std::equal(rows.begin(), rows.end(), m_rows.begin(),
                   [](const ReceivedRequest& a, const ReceivedRequest& b) { return a.id == b.id; });
    if (!same) {
        load(loaded, std::move(rows));
        return;
    }
    m_readAt = now();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m_cells[i].reset();
        m_shown[i].reset();
        m_rows[i] = std::move(rows[i]);
    }
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    // Counted again as a whole too: a count under way is superseded by this one, and the
    // requests past the rows shown may have changed as well.
    count(m_more);
}

bool RequestTableModel::showChanged(const std::vector<RequestProgress>& changed) {
    if (m_seeking || !m_filter.states.isEmpty() || !m_filter.owner.isEmpty() || m_filter.overdue ||
        m_filter.followUpDue || !m_filter.search.isEmpty())
        return false;
    m_readAt = now();
    for (const RequestProgress& progress : changed) {
        const auto row =
            std::find_if(m_rows.begin(), m_rows.end(), [&](const ReceivedRequest& request) {
                return request.progress.reference == progress.reference;
            });
        if (progress.reference.isEmpty() || row == m_rows.end())
            continue;
        // The customer's other requests are the same: the change's row does not count them.
        const int sameCustomer = row->progress.sameCustomerCount;
        row->progress = progress;
        row->progress.sameCustomerCount = sameCustomer;
        const auto at = std::size_t(row - m_rows.begin());
        m_cells[at].reset();
        m_shown[at].reset();
        Q_EMIT dataChanged(index(int(at), 0), index(int(at), columnCount() - 1));
    }
    count(m_more);
    return true;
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
        m_cells.emplace_back();
        m_shown.emplace_back();
        m_rows.push_back(std::move(row));
    }
}

const QStringList& RequestTableModel::cellsAt(std::size_t row) const {
    std::optional<QStringList>& cells = m_cells[row];
    if (!cells)
        cells = requestTableRow(m_rows[row]);
    return *cells;
}

const RequestTableModel::Shown& RequestTableModel::shownAt(std::size_t row) const {
    std::optional<Shown>& shown = m_shown[row];
    if (!shown)
        shown = this->shown(m_rows[row], cellsAt(row));
    return *shown;
}

RequestTableModel::Shown RequestTableModel::shown(const ReceivedRequest& request,
                                                  const QStringList& cells) const {
    Shown shown;
    shown.cells.reserve(cells.size());
    for (const QString& text : cells) {
        // A memo shows its first line in the cell; the whole text is in its tooltip and in the
        // request's window.
        const qsizetype lineEnd = text.indexOf(u'\n');
        shown.cells << (lineEnd < 0
                            ? shownLine(text)
                            : shownLine(QStringView(text).first(lineEnd).trimmed()) + u" …"_s);
    }
    const RequestProgress& progress = request.progress;
    shown.waiting = waitingText(progress.arrived, progress.firstContact, m_readAt);
    // A request read from files alone has no follow-up row, and no promise to keep.
    shown.overdue = !progress.reference.isEmpty() && progress.state == RequestState::New &&
                    ::isOverdue(progress.arrived, progress.firstContact, m_readAt);
    return shown;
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
    // The view asks each cell for several roles at every paint: all of it was made when the row
    // was read, so that a repaint costs no text work.
    const Shown& shown = shownAt(std::size_t(index.row()));
    const ReceivedRequest& request = m_rows[std::size_t(index.row())];
    const bool ownColumn =
        index.column() == waitingColumn() || index.column() == sameCustomerColumn();
    const int unreadReplies = request.progress.unreadReplies;
    const bool markedAnswered = index.column() == m_stateColumn && unreadReplies > 0;
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == waitingColumn())
            return shown.waiting;
        if (index.column() == sameCustomerColumn()) {
            const int others = request.progress.sameCustomerCount;
            if (others >= RequestProgress::sameCustomerShown)
                return u"%1+"_s.arg(RequestProgress::sameCustomerShown);
            return others > 0 ? QString::number(others) : QString();
        }
        if (markedAnswered)
            return shown.cells.value(index.column()) + u" · 新回复"_s;
        return shown.cells.value(index.column());
    case Qt::ToolTipRole:
        if (index.column() == waitingColumn())
            return shown.overdue ? u"超过24小时未联系"_s : QString();
        if (markedAnswered)
            return u"客户有 %1 封回复未读"_s.arg(unreadReplies);
        // Its first lines, as text: a cell's value never reaches Qt as markup.
        return ownColumn ? QString()
                         : toolTipText(cellsAt(std::size_t(index.row())).value(index.column()));
    case Qt::FontRole:
        if (request.unseen || unreadReplies > 0) {
            static const QFont bold = [] {
                QFont font;
                font.setBold(true);
                return font;
            }();
            return bold;
        }
        return {};
    case Qt::AccessibleDescriptionRole: {
        QStringList said;
        if (request.unseen)
            said << u"新申请"_s;
        if (unreadReplies > 0)
            said << u"有新回复"_s;
        if (shown.overdue)
            said << u"超过24小时未联系"_s;
        return said.join(u"，"_s);
    }
    case Qt::BackgroundRole:
        // Light enough that the text stays readable in the row's own colour.
        return shown.overdue ? QVariant(QColor(255, 224, 220)) : QVariant();
    case Qt::ForegroundRole:
        return shown.overdue ? QVariant(QColor(150, 20, 10)) : QVariant();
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
    // The rows shown belong to the filter before the one sought: the next page is the new one's.
    return !parent.isValid() && m_more && !m_seeking;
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
