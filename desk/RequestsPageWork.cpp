// The requests page's follow-up work: the state, owner and follow-up changes from the table, the
// counts per state, the owners' filter, and the archive watched for another desk's changes.
#include "desk/DeskUser.h"
#include "desk/ProgressChangeDialog.h"
#include "desk/ReplyEditor.h"
#include "desk/RequestTableModel.h"
#include "desk/RequestsPage.h"
#include "desk/RequestsPageParts.h"
#include "desk/StateCountsLine.h"
#include "maker/collect/MailFileImportRun.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

// Takes changes from the table to the archive and brings the archive's state back into the table.
// The actions and the context menu lead through changeSelected to changeRequests, which shows the
// written rows directly or falls back to refreshFromArchive. That method also records the change
// stamp that watchArchive compares at its next look, so a full reading has to go through it.
// makeChangeActions has to run before the menu can open, as the menu is built from the actions it
// makes.
QDateTime RequestsPage::now() const {
    return clockOf(m_environment).now();
}

// Fills m_changeActions and m_changeChoices in step: the states in the order of requestStates,
// then the owner, then the follow-up day. showProgressMenu relies on the states coming first.
void RequestsPage::makeChangeActions() {
    struct Choice {
        QString text;
        QKeySequence keys;
        ProgressChange change;
    };
    std::vector<Choice> choices;
    // Indexed by the same i as requestStates, without a bounds check: a state added there needs a
    // key here.
    const std::array<QKeySequence, 5> stateKeys{
        QKeySequence(Qt::CTRL | Qt::Key_1), QKeySequence(Qt::CTRL | Qt::Key_2),
        QKeySequence(Qt::CTRL | Qt::Key_3), QKeySequence(Qt::CTRL | Qt::Key_4),
        QKeySequence(Qt::CTRL | Qt::Key_5)};
    for (std::size_t i = 0; i < requestStates.size(); ++i) {
        const RequestState state = requestStates[i];
        const bool asks = state == RequestState::Shipped || stateNeedsReason(state);
        ProgressChange change;
        change.state = state;
        choices.push_back(
            {u"设为%1%2"_s.arg(stateText(state), asks ? u"…"_s : QString()), stateKeys[i], change});
    }
    ProgressChange owner;
    // An empty value that is set, unlike one left unset, marks the owner as the part to change;
    // the null date below does the same for the follow-up day. changeRequests tells the kinds of
    // change apart this way.
    owner.owner = QString();
    choices.push_back({u"负责人…"_s, QKeySequence(Qt::CTRL | Qt::Key_U), owner});
    ProgressChange followUp;
    followUp.followUp = QDate();
    choices.push_back({u"下次跟进…"_s, QKeySequence(Qt::CTRL | Qt::Key_G), followUp});
    for (const Choice& choice : choices) {
        auto* action = new QAction(choice.text, m_table);
        action->setShortcut(choice.keys);
        // The keys act on the table's rows: only while it has the focus.
        action->setShortcutContext(Qt::WidgetShortcut);
        // The change is captured by copy, because choices is gone when this method returns.
        connect(action, &QAction::triggered, this,
                [this, change = choice.change] { changeSelected(change); });
        m_table->addAction(action);
        m_changeActions << action;
        m_changeChoices.push_back(choice.change);
    }
    // The menu key and Shift+F10 open the menu at the current row, as a right click does.
    auto* menuKeys = new QAction(m_table);
    menuKeys->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    menuKeys->setShortcutContext(Qt::WidgetShortcut);
    connect(menuKeys, &QAction::triggered, this,
            [this] { showProgressMenu(m_table->visualRect(m_table->currentIndex()).center()); });
    m_table->addAction(menuKeys);
    m_replyAction = new QAction(u"回复(&R)…"_s, m_table);
    m_replyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_replyAction->setShortcutContext(Qt::WidgetShortcut);
    connect(m_replyAction, &QAction::triggered, this,
            [this] { replyTo(m_table->currentIndex().row()); });
    m_table->addAction(m_replyAction);
    // Qt emits customContextMenuRequested under this policy alone.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, &RequestsPage::showProgressMenu);
}

// The point is in the viewport's coordinates, as both visualRect and the table's context menu
// signal give it; it is mapped to the screen at the end.
void RequestsPage::showProgressMenu(const QPoint& at) {
    if (m_model->rowCount() == 0)
        return;
    QMenu menu(this);
    menu.setObjectName(u"progressMenu"_s);
    menu.addAction(u"打开"_s, this, [this] { openRequest(m_table->currentIndex().row()); });
    menu.addAction(m_replyAction);
    menu.addSeparator();
    for (qsizetype i = 0; i < m_changeActions.size(); ++i) {
        // Sets the state actions apart from the rest: with five states, index 5 is “负责人…”.
        if (i == qsizetype(requestStates.size()))
            menu.addSeparator();
        // The menu does not take ownership of actions added this way; they belong to the table and
        // outlive this menu on the stack.
        menu.addAction(m_changeActions.at(i));
    }
    menu.addSeparator();
    menu.addAction(u"全部标为已读"_s, this, &RequestsPage::markAllSeen)
        ->setEnabled(m_markAllSeen->isEnabled());
    menu.exec(m_table->viewport()->mapToGlobal(at));
}

void RequestsPage::replyTo(int row) {
    // An invalid current index has row -1, so Ctrl+R without a current row ends here.
    if (row < 0 || row >= m_model->rowCount())
        return;
    ReplyEditor editor(
        m_model->request(row),
        {&m_archive, m_environment.messageBoxes, &clockOf(m_environment), deskUserName()}, this);
    connect(&editor, &ReplyEditor::replied, this, [this] { refreshFromArchive(); });
    editor.exec();
}

void RequestsPage::changeSelected(const ProgressChange& asked) {
    QList<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty() && m_table->currentIndex().isValid())
        rows << m_table->currentIndex().row();
    // The selection model gives rows in the order of the selection, not of the table: rows picked
    // as 7, 2, 5 go on as 2, 5, 7.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty()) {
        showStatus(m_status, u"请先在表格里选中要修改的申请"_s);
        return;
    }
    changeRequests(m_model->seen(rows), asked);
}

void RequestsPage::changeRequests(const std::vector<SeenRequest>& seen,
                                  const ProgressChange& asked) {
    if (!m_archive.isWritable()) {
        m_environment.messageBoxes->error(m_archive.readOnlyNote());
        return;
    }
    ProgressChangeDialog dialog(m_work, seen, asked, deskUserName(), clockOf(m_environment),
                                *m_environment.messageBoxes, this);
    // A change with nothing to ask is performed without running the dialog. After a question,
    // Accepted is not enough: the result must be ok too.
    const bool written = dialog.asks() ? dialog.exec() == QDialog::Accepted && dialog.result().ok()
                                       : dialog.perform();
    // The changed rows show at once from what was written; the watch reads the rows in sight
    // again at its next look (the change moved the stamp), another desk's changes with them.
    if (!written || !m_model->showChanged(dialog.result().changed))
        refreshFromArchive();
    else
        refreshOwners();
    if (!written) {
        // Other ways of not writing, such as a cancelled question, leave the status line as it
        // was.
        if (!dialog.result().conflicts.empty())
            showStatus(m_status, u"没有修改：保留了另一处的修改"_s);
        return;
    }
    // Counts the requests the result lists as changed, not the rows that were asked for.
    const std::size_t changed = dialog.result().changed.size();
    if (asked.state)
        showStatus(m_status, u"已把 %1 份申请设为%2"_s.arg(changed).arg(stateText(*asked.state)));
    else if (asked.owner)
        showStatus(m_status, u"已修改 %1 份申请的负责人"_s.arg(changed));
    else
        showStatus(m_status, u"已修改 %1 份申请的下次跟进日期"_s.arg(changed));
}

void RequestsPage::refreshFromArchive() {
    // Selection and current row are kept as ids, taken before the refresh, because row numbers
    // shift: with two new requests on top, the one at row 3 is found again at row 5. Requests no
    // longer in the table drop out of the selection.
    std::vector<qint64> selected;
    const QModelIndex current = m_table->currentIndex();
    const qint64 currentId = current.isValid() ? m_model->request(current.row()).id : 0;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        selected.push_back(m_model->request(index.row()).id);
    const int rowsBefore = m_model->rowCount();
    m_model->refresh();
    if (m_model->rowCount() != rowsBefore || !selected.empty()) {
        // A reset forgets the selection: the same requests are selected again where they are.
        QItemSelection selection;
        QModelIndex newCurrent;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const qint64 id = m_model->request(row).id;
            // The range spans the full width, since selectedRows returns just the rows selected in
            // every column.
            if (std::find(selected.begin(), selected.end(), id) != selected.end())
                selection.select(m_model->index(row, 0),
                                 m_model->index(row, m_model->columnCount() - 1));
            if (id == currentId)
                newCurrent = m_model->index(row, current.column());
        }
        // NoUpdate moves the current row without touching the selection, which the next step
        // replaces as a whole.
        if (newCurrent.isValid())
            m_table->selectionModel()->setCurrentIndex(newCurrent, QItemSelectionModel::NoUpdate);
        m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    m_stamp = m_work.changeStamp();
    m_quietTicks = 0;
    showCount();
    refreshOwners();
    // Another desk's requests may bring a province or a model new to the lists.
    refreshPickLists();
}

void RequestsPage::watchArchive() {
    // The page's own reading stores batch after batch; the table is read again at its end.
    if (m_fetch->running() || m_import->running())
        return;
    const qint64 stamp = m_work.changeStamp();
    // The waiting times move on by themselves: read again each minute even when nothing changed.
    constexpr int ticksAMinute = 60'000 / watchMs;
    // A stamp of 0 counts as no change. The counter goes up on quiet looks alone: 60000 / 300
    // makes 200 ticks, so the first 199 return and the 200th reads the table again.
    // refreshFromArchive sets the counter back to 0.
    if ((stamp == 0 || stamp == m_stamp) && ++m_quietTicks < ticksAMinute)
        return;
    refreshFromArchive();
}

void RequestsPage::showStateCounts() {
    m_stateCounts->setCounts(m_model->stateCounts(), m_model->overdueCount());
}

void RequestsPage::chooseCountPart(std::optional<RequestState> state, bool overdue) {
    {
        // With both controls silenced, their signals cannot set anything off while one holds the
        // new choice and the other the old; the filter is applied once, below.
        const QSignalBlocker quietState(m_stateChoice);
        const QSignalBlocker quietOverdue(m_overdueOnly);
        // No state is looked up as -1. findData also returns -1 when it finds nothing, and qMax
        // then falls back to the first entry.
        m_stateChoice->setCurrentIndex(qMax(0, m_stateChoice->findData(state ? int(*state) : -1)));
        m_overdueOnly->setChecked(overdue);
    }
    applyFilter();
    // The part stays pressed even when the filter was already this one.
    m_stateCounts->setChosen(state, overdue);
}

void RequestsPage::markAllSeen() {
    if (!m_archive.markAllSeen()) {
        showStatus(m_status, u"无法标为已读：档案不能写入"_s);
        return;
    }
    refreshFromArchive();
    showStatus(m_status, u"全部申请已标为已读"_s);
}

void RequestsPage::refreshOwners() {
    // The desk's own user is offered even when no row names them as owner.
    QStringList owners{deskUserName()};
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString& owner = m_model->request(row).progress.owner;
        if (!owner.isEmpty() && !owners.contains(owner))
            owners << owner;
    }
    // Owners once offered stay, so that a choice never vanishes under the maker.
    for (int i = 1; i < m_ownerChoice->count(); ++i)
        owners.removeAll(m_ownerChoice->itemData(i).toString());
    // Sorts the newcomers among themselves; they go after the existing entries, whose positions
    // stay the same.
    owners.sort();
    for (const QString& owner : std::as_const(owners)) {
        // The shown text may be cut to fit, so the whole name is stored as the entry's data, which
        // the comparison above reads.
        m_ownerChoice->addItem(m_ownerChoice->fontMetrics().elidedText(
                                   shownLine(owner, 60), Qt::ElideRight, widestChoice),
                               owner);
        m_ownerChoice->setItemData(m_ownerChoice->count() - 1, toolTipText(owner), Qt::ToolTipRole);
    }
}
