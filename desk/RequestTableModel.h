#pragma once

#include "maker/archive/ReceivedRequest.h"
#include "maker/archive/RequestFilter.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class Clock;
class RequestArchive;
class RequestCounter;
struct SeenRequest;

// The archive's requests as a table, newest first, as the filter lets them through. Only the
// rows the view has asked for are read, a page at a time (canFetchMore / fetchMore): opening an
// archive of years of requests reads one page, not the archive. The filter runs in the archive's
// SQL, so narrowing never loads the rows it hides. How many requests the filter lets through is
// known at once when they fit in the first page; otherwise it is counted in a thread of its own
// while the first page is shown. Beside the table's columns of the export (requestTableHeadings)
// come 等待 (the waiting against the 24-hour promise, at the clock's now) and 同一客户 (the
// customer's other requests); a request still waiting for its first contact 24 hours after its
// arrival stands out in colour, and its cells say so to a screen reader and in the waiting
// cell's tooltip. A request with a customer's answer not yet seen is bold, its state reads
// “· 新回复” and its cells say 有新回复 to a screen reader, until it is opened.
class RequestTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int pageRows = 200;

    // `clock` (not owned) says when now is for the waiting; the system's when null.
    explicit RequestTableModel(RequestArchive& archive, QObject* parent = nullptr,
                               const Clock* clock = nullptr);

    // The columns after the export's: their indexes.
    int waitingColumn() const { return int(m_headings.size()) - 2; }
    int sameCustomerColumn() const { return int(m_headings.size()) - 1; }
    // The column under this heading; -1 for none.
    int column(const QString& heading) const { return int(m_headings.indexOf(heading)); }

    // Shows the requests this filter lets through, from the first page.
    void setFilter(const RequestFilter& filter);
    // As setFilter, but the first page is read in the counter's thread: the rows shown stay until
    // it is read, and a newer filter (or a read on this thread) supersedes it unseen. filter()
    // is the one asked for from now on.
    void seek(const RequestFilter& filter);
    // A page asked for by seek() is being read.
    bool isSeeking() const { return m_seeking; }
    const RequestFilter& filter() const { return m_filter; }
    // Reads the archive again under the same filter (requests stored since appear).
    void reload();
    // Reads again at least as many rows as are loaded, so that the rows in sight stay in sight:
    // for another desk's changes. Rows whose requests are the same stay the view's rows (their
    // selection kept); otherwise the table is reset.
    void refresh();

    // Shows the follow-up rows of this desk's own change at once, in the rows that hold them, and
    // counts the states again. False, and nothing done, when the filter narrows by what a change
    // changes (a state, an owner, the waiting, the follow-up day, words): the caller reads the
    // rows again.
    bool showChanged(const std::vector<RequestProgress>& changed);

    // How many requests the filter lets through, loaded or not; unknownCount while counting.
    static constexpr qint64 unknownCount = -1;
    qint64 matching() const { return m_matching; }
    const ReceivedRequest& request(int row) const { return m_rows.at(std::size_t(row)); }
    // The request at `row` is no longer shown as new, nor its customer's answers.
    void markSeen(int row);
    // The requests at these rows as read (id and version), for a change.
    std::vector<SeenRequest> seen(const QList<int>& rows) const;
    // Whether the request at `row` waits past the promise at the clock's now.
    bool isOverdue(int row) const;
    // The requests in each state under the filter, its own states aside, and those past the
    // promise, as last counted (in the counter's thread, after each read of the first page).
    const std::vector<std::pair<RequestState, qint64>>& stateCounts() const {
        return m_stateCounts;
    }
    qint64 overdueCount() const { return m_overdue; }
    // Why the archive could not be read, or empty.
    const QString& problem() const { return m_problem; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    // The number of requests the filter lets through is known (after a new filter, a reload).
    void matchingChanged(qint64 matching);
    // stateCounts() and overdueCount() were counted again.
    void stateCountsChanged();

private:
    // Reads `limit` rows from the first, or takes those `read` so.
    void load(qint64 limit = pageRows, std::optional<std::vector<ReceivedRequest>> read = {});
    // Shows `page` as the first rows; `more` when it was full.
    void show(std::vector<ReceivedRequest>& page, const QString& problem, bool more);
    // Counts in the counter's thread what the filter lets through (when `whole`) and per state.
    void count(bool whole);
    // The cells' texts of a row as shown, made once per row read.
    struct Shown {
        QStringList cells; // what each cell shows: a line, outside text made plain
        QString waiting;   // the 等待 cell at the time the row was read
        bool overdue = false;
    };
    Shown shown(const ReceivedRequest& request, const QStringList& cells) const;
    const Shown& shownAt(std::size_t row) const;
    const QStringList& cellsAt(std::size_t row) const;
    // On the counter's thread: tells the counts per state and, when `whole`, the filter's.
    void tellCounts(RequestArchive& archive, const RequestFilter& filter, const QDateTime& at,
                    bool whole, const std::function<bool(std::function<void()>)>& tell);
    // The page after the rows read; m_more says whether it was full.
    std::vector<ReceivedRequest> readPage(qint64 limit = pageRows);
    QDateTime now() const;
    void append(std::vector<ReceivedRequest>& page);
    void setMatching(qint64 matching);

    RequestArchive& m_archive;
    const Clock* m_clock;
    RequestCounter* m_counter;
    RequestFilter m_filter;
    qint64 m_matching = 0;
    bool m_more = false; // the last page read was full: more may follow
    std::vector<ReceivedRequest> m_rows;
    // The table's texts of m_rows, made once per row when it is first asked for: a page read
    // makes none for the rows out of sight.
    mutable std::vector<std::optional<QStringList>> m_cells;
    // And as the cells show them, made at a row's first paint: the view asks for the rows in
    // sight only, and for each cell several roles at every paint.
    mutable std::vector<std::optional<Shown>> m_shown;
    QDateTime m_readAt; // now, for the waiting of the rows read
    bool m_seeking = false;
    std::vector<std::pair<RequestState, qint64>> m_stateCounts;
    qint64 m_overdue = 0;
    QStringList m_headings;
    int m_stateColumn; // where a request with a customer's answer not yet seen says 新回复
    QString m_problem;
};
