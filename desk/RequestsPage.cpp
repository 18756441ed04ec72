/*
 * Shows the archive's requests in a table and lets the maker narrow, open, collect, import and
 * export them. The filter controls lead to applyFilter, which gathers them into one RequestFilter
 * for the table model; the model's matchingChanged comes back to showCount. Collecting from the
 * mailbox and importing mail files share one progress bar and one cancel button, so each refuses
 * to start while the other runs, and both end by reading the table and the pick lists again. An
 * export works on copies of the archive's path and the filter, and its result returns through
 * exportFinished. The constructor opens the archive before it makes the model over it.
 */
#include "desk/RequestsPage.h"
#include "desk/RequestsPageParts.h"

#include "desk/ChartSliceBar.h"
#include "desk/DeskSettings.h"
#include "desk/DeskUser.h"
#include "desk/FileChooser.h"
#include "desk/MailboxPasswordDialog.h"
#include "desk/MailboxSettingsDialog.h"
#include "desk/ProgressChangeDialog.h"
#include "desk/RequestColumns.h"
#include "desk/RequestDialog.h"
#include "desk/RequestTableModel.h"
#include "desk/StateCountsLine.h"
#include "maker/collect/MailFileImportRun.h"
#include "maker/collect/MailboxFetch.h"
#include "maker/collect/OutputRefusal.h"
#include "maker/collect/RequestTable.h"
#include "maker/deployment/ProvinceOrder.h"
#include "maker/run/WorkerRun.h"
#include "settings/Clock.h"
#include "settings/OutsideText.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Typing pauses this long before the table narrows: one query per pause, not per letter.
constexpr int typingPauseMs = 150;

// Stands in when the environment names no clock. It has static lifetime because the model and the
// request dialog keep its address.
const SystemClock systemClock;

// The letter after & in the text becomes a shortcut that moves the focus to the buddy, which a
// field without a text of its own cannot offer.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// Keeps the choice when the values are read again, if it is still among them. The values come
// from the mails: each shows elided, so that no province or model of any length widens the list.
void fillChoices(QComboBox* box, const QString& all, const QStringList& values) {
    const QString chosen = box->currentData().toString();
    // Clearing and filling the box changes its current index several times. Unblocked, each change
    // would run applyFilter and read the table under a choice nobody made.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(all, QString());
    for (const QString& value : values) {
        // The text is cut twice, to a line of at most 100 and then to the width, so only the
        // item's data holds the full value. applyFilter and findData must use the data, never the
        // text.
        box->addItem(
            box->fontMetrics().elidedText(shownLine(value, 100), Qt::ElideRight, widestChoice),
            value);
        box->setItemData(box->count() - 1, toolTipText(value), Qt::ToolTipRole);
    }
    // findData gives -1 when the earlier choice is no longer among the values; qMax turns that
    // into 0, the entry for all.
    box->setCurrentIndex(qMax(0, box->findData(chosen)));
}

} // namespace

// The reference is kept beyond the call, so a clock given in the environment must outlive the
// page's model and its dialogs.
const Clock& clockOf(const RequestsPageEnvironment& environment) {
    return environment.clock ? *environment.clock : systemClock;
}

// Makes the widgets, then the layout and tab order, then the connections, and only then fills in
// the archive's values. Dates and entries set before the connections therefore do not run
// applyFilter.
RequestsPage::RequestsPage(const RequestsPageEnvironment& environment, QWidget* parent)
    : DeskPage(parent), m_environment(environment), m_fetch(new MailboxFetch(this)),
      m_typing(new QTimer(this)), m_search(new QLineEdit(this)),
      m_byDate(new QCheckBox(u"日期从(&A)"_s, this)), m_from(new DateField(this)),
      m_to(new DateField(this)), m_provinceChoice(new QComboBox(this)),
      m_modelChoice(new QComboBox(this)), m_stateChoice(new QComboBox(this)),
      m_ownerChoice(new QComboBox(this)),
      m_overdueOnly(new QCheckBox(u"超过24小时未联系(&V)"_s, this)),
      m_followUpDue(new QCheckBox(u"今日需跟进(&U)"_s, this)),
      m_stateCounts(new StateCountsLine(this)),
      m_markAllSeen(new QPushButton(u"全部标为已读(&K)"_s, this)), m_count(new QLabel(this)),
      m_table(new QTableView(this)), m_fetchButton(new QPushButton(u"收取新申请(&F)"_s, this)),
      m_cancelButton(new QPushButton(u"取消收取(&C)"_s, this)), m_progress(new QProgressBar(this)),
      m_exportButton(new QPushButton(u"导出表格(&E)…"_s, this)),
      m_exportProgress(new QProgressBar(this)), m_export(new WorkerRun(this)),
      m_settingsButton(new QPushButton(u"邮箱设置(&O)…"_s, this)), m_status(new QLabel(this)),
      m_timetable(DeskSettings::readingSchedule(), QDateTime::currentDateTimeUtc(),
                  environment.scheduleMinute),
      m_scheduleTimer(new QTimer(this)) {
    setObjectName(u"requestsPage"_s);
    // The reason for a failed opening is kept until the end of the constructor, because showCount
    // may write the model's own problem to the status in between.
    const QString archiveProblem = m_archive.open(environment.archivePath);
    // Made without a parent because the unique_ptr owns it; a QObject parent would delete it a
    // second time.
    m_model = std::make_unique<RequestTableModel>(m_archive, nullptr, &clockOf(environment));
    m_watch = new QTimer(this);

    m_search->setObjectName(u"search"_s);
    m_search->setAccessibleName(u"搜索"_s);
    m_search->setPlaceholderText(u"在所有列中查找，空格分隔多个词"_s);
    m_search->setClearButtonEnabled(true);
    m_byDate->setObjectName(u"byDate"_s);
    m_byDate->setAccessibleName(u"按日期筛选"_s);
    const QDate today = QDate::currentDate();
    // The range starts at the last month, from one month ago to today, but does not narrow
    // anything until the date box is ticked.
    for (DateField* edit : {m_from, m_to}) {
        edit->setDate(edit == m_from ? today.addMonths(-1) : today);
        edit->setEnabled(false);
    }
    m_from->setObjectName(u"fromDate"_s);
    m_from->setAccessibleName(u"起始日期"_s);
    m_to->setObjectName(u"toDate"_s);
    m_to->setAccessibleName(u"截止日期"_s);
    // Their width is the page's, never that of the longest value a mail brought.
    for (QComboBox* box : {m_provinceChoice, m_modelChoice}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(10);
    }
    m_provinceChoice->setObjectName(u"province"_s);
    m_provinceChoice->setAccessibleName(u"省份"_s);
    m_modelChoice->setObjectName(u"model"_s);
    m_modelChoice->setAccessibleName(u"型号"_s);
    m_stateChoice->setObjectName(u"stateFilter"_s);
    m_stateChoice->setAccessibleName(u"状态"_s);
    // -1 can be no state's number: applyFilter takes only data of 0 or more as a state, so this
    // entry leaves the states unfiltered.
    m_stateChoice->addItem(u"全部状态"_s, -1);
    for (const RequestState state : requestStates)
        m_stateChoice->addItem(stateText(state), int(state));
    m_ownerChoice->setObjectName(u"ownerFilter"_s);
    m_ownerChoice->setAccessibleName(u"负责人"_s);
    m_ownerChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_ownerChoice->setMinimumContentsLength(8);
    m_ownerChoice->addItem(u"全部负责人"_s, QString());
    m_overdueOnly->setObjectName(u"overdueOnly"_s);
    m_followUpDue->setObjectName(u"followUpDue"_s);
    m_followUpDue->setToolTip(u"下次跟进的日期是今天或已过"_s);
    m_markAllSeen->setObjectName(u"markAllSeen"_s);
    m_markAllSeen->setAccessibleName(u"全部标为已读"_s);
    m_count->setObjectName(u"count"_s);
    // No fixed name for the count and the status: their text is their name, so that a screen
    // reader hears each change (the label then tells it); the description says what they are.
    m_count->setAccessibleDescription(u"显示的申请数"_s);
    m_count->setTextFormat(Qt::PlainText);

    m_table->setObjectName(u"requests"_s);
    m_table->setAccessibleName(u"申请列表"_s);
    m_table->setModel(m_model.get());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->setVisible(false);
    // Fixed row heights and column widths: the view never measures the rows it has not shown.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_table->horizontalHeader()->setDefaultSectionSize(120);
    arrangeRequestColumns(m_table->horizontalHeader(), *m_model);
    makeChangeActions();

    m_fetchButton->setObjectName(u"fetch"_s);
    m_fetchButton->setAccessibleName(u"收取新申请"_s);
    m_cancelButton->setObjectName(u"cancelFetch"_s);
    m_cancelButton->setAccessibleName(u"取消收取"_s);
    m_cancelButton->setVisible(false);
    m_progress->setObjectName(u"fetchProgress"_s);
    m_progress->setAccessibleName(u"收取进度"_s);
    m_progress->setVisible(false);
    // QProgressBar puts its value for %v and its maximum for %m: 12 of 40 mails reads “12 / 40 封”.
    m_progress->setFormat(u"%v / %m 封"_s);
    m_exportButton->setObjectName(u"export"_s);
    m_exportButton->setAccessibleName(u"导出表格"_s);
    m_exportProgress->setObjectName(u"exportProgress"_s);
    m_exportProgress->setAccessibleName(u"导出进度"_s);
    m_exportProgress->setVisible(false);
    m_exportProgress->setFormat(u"%v / %m 份"_s);
    m_settingsButton->setObjectName(u"mailboxSettings"_s);
    m_settingsButton->setAccessibleName(u"邮箱设置"_s);
    m_status->setObjectName(u"status"_s);
    m_status->setAccessibleDescription(u"状态"_s);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    // A long word in a message (a server's name, a path) is cut, not the page widened.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Makes m_import as well as the button, and connects to m_cancelButton, so it has to run after
    // the cancel button exists and before anything asks whether an import is running.
    m_importButton = makeImportButton();
    QWidget* schedule = makeScheduleControls();
    m_emptyGuide = new QLabel(
        u"档案里还没有申请。先按“邮箱设置(O)…”填好收申请的邮箱，再按“收取新申请(F)”；"
        "已存成文件的申请邮件（.eml、mbox 或 Maildir 文件夹）用“导入邮件文件(I)…”读入。"_s,
        this);
    m_emptyGuide->setObjectName(u"emptyGuide"_s);
    m_emptyGuide->setTextFormat(Qt::PlainText);
    m_emptyGuide->setWordWrap(true);
    // showCount decides whether the guide is seen; until its first call the page must not claim
    // that the archive is empty.
    m_emptyGuide->setVisible(false);

    auto* filters = new QHBoxLayout;
    filters->addWidget(buddyLabel(u"搜索(&S)："_s, m_search, this));
    filters->addWidget(m_search, 3);
    filters->addSpacing(8);
    filters->addWidget(m_byDate);
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(u"至"_s, this));
    filters->addWidget(m_to);
    filters->addSpacing(8);
    filters->addWidget(buddyLabel(u"省份(&P)："_s, m_provinceChoice, this));
    filters->addWidget(m_provinceChoice, 1);
    filters->addWidget(buddyLabel(u"型号(&M)："_s, m_modelChoice, this));
    filters->addWidget(m_modelChoice, 1);

    auto* work = new QHBoxLayout;
    work->addWidget(buddyLabel(u"状态(&T)："_s, m_stateChoice, this));
    work->addWidget(m_stateChoice);
    work->addWidget(buddyLabel(u"负责人(&W)："_s, m_ownerChoice, this));
    work->addWidget(m_ownerChoice);
    work->addWidget(m_overdueOnly);
    work->addWidget(m_followUpDue);
    work->addStretch(1);
    work->addWidget(m_markAllSeen);

    auto* counts = new QHBoxLayout;
    counts->addWidget(m_stateCounts, 1);
    m_sliceBar = new ChartSliceBar(this);
    connect(m_sliceBar, &ChartSliceBar::cleared, this, [this] { showSlice({}); });
    counts->addWidget(m_sliceBar);

    auto* actions = new QHBoxLayout;
    actions->addWidget(m_fetchButton);
    actions->addWidget(m_importButton);
    actions->addWidget(m_progress, 1);
    actions->addWidget(m_cancelButton);
    actions->addWidget(m_status, 2);
    actions->addWidget(m_count);
    actions->addWidget(m_exportProgress, 1);
    actions->addWidget(m_exportButton);
    actions->addWidget(m_settingsButton);
    actions->addWidget(schedule);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(work);
    layout->addLayout(counts);
    layout->addWidget(m_emptyGuide);
    layout->addWidget(m_table, 1);
    layout->addLayout(actions);
    // The order the Tab key follows, written out because widgets would otherwise follow the order
    // in which they were made. A new control on the page needs its place here.
    QList<QWidget*> order{m_search,
                          m_byDate,
                          m_from,
                          m_to,
                          m_provinceChoice,
                          m_modelChoice,
                          m_stateChoice,
                          m_ownerChoice,
                          m_overdueOnly,
                          m_followUpDue,
                          m_stateCounts->allButton()};
    for (const RequestState state : requestStates)
        order << m_stateCounts->stateButton(state);
    order << m_stateCounts->overdueButton() << m_markAllSeen << m_table << m_fetchButton
          << m_importButton << m_cancelButton << m_exportButton << m_settingsButton << m_autoFetch
          << m_deskSettingsButton;
    // Each call places one widget after the one before it, so the pairs must be set from first to
    // last for the chain to hold.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    m_typing->setSingleShot(true);
    m_typing->setInterval(typingPauseMs);
    // Each letter starts the single-shot timer afresh. Letters typed at 0, 100 and 200 ms give one
    // applyFilter at about 350 ms, not three.
    connect(m_search, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    connect(m_typing, &QTimer::timeout, this, &RequestsPage::applyFilter);
    connect(m_byDate, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
        applyFilter();
    });
    connect(m_from, &DateField::dateChanged, this, &RequestsPage::applyFilter);
    connect(m_to, &DateField::dateChanged, this, &RequestsPage::applyFilter);
    // Each field's connection keeps its own copy of the last reason it gave in `said`. When the
    // date is mended the status is cleared only if it still reads that reason, so a message shown
    // since then stays.
    for (DateField* edit : {m_from, m_to}) {
        // The status says why a typed date was refused until it is mended, not after.
        connect(edit, &DateField::refusalChanged, this,
                [this, said = QString()](const QString& why) mutable {
                    if (!why.isEmpty())
                        showStatus(m_status, why);
                    else if (m_status->text() == said)
                        m_status->clear();
                    said = why;
                });
    }
    connect(m_provinceChoice, &QComboBox::currentIndexChanged, this, &RequestsPage::applyFilter);
    connect(m_modelChoice, &QComboBox::currentIndexChanged, this, &RequestsPage::applyFilter);
    connect(m_stateChoice, &QComboBox::currentIndexChanged, this, &RequestsPage::applyFilter);
    connect(m_ownerChoice, &QComboBox::currentIndexChanged, this, &RequestsPage::applyFilter);
    connect(m_overdueOnly, &QCheckBox::toggled, this, &RequestsPage::applyFilter);
    connect(m_followUpDue, &QCheckBox::toggled, this, &RequestsPage::applyFilter);
    connect(m_stateCounts, &StateCountsLine::chosen, this, &RequestsPage::chooseCountPart);
    connect(m_markAllSeen, &QPushButton::clicked, this, &RequestsPage::markAllSeen);
    m_watch->setInterval(watchMs);
    connect(m_watch, &QTimer::timeout, this, &RequestsPage::watchArchive);
    connect(m_model.get(), &RequestTableModel::matchingChanged, this, &RequestsPage::showCount);
    connect(m_table, &QTableView::activated, this,
            [this](const QModelIndex& index) { openRequest(index.row()); });
    connect(m_fetchButton, &QPushButton::clicked, this, &RequestsPage::fetchNewRequests);
    // Runs on every click, during an import too, after the handler that makeImportButton connected
    // earlier. The disabled button also marks that a stop was asked for; startFetch and
    // importMailFiles enable it again.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        // Closing the question rejects it, which cancels the fetch as well; the cancel below is
        // for a fetch with no question open.
        if (m_passwordQuestion)
            m_passwordQuestion->close();
        m_fetch->cancel();
        m_cancelButton->setEnabled(false);
        showStatus(m_status, u"正在停止：存好已收到的邮件…"_s);
    });
    // A stage may still be reached after the maker pressed cancel. The disabled button then keeps
    // the message about stopping from being overwritten.
    connect(m_fetch, &MailboxFetch::stageReached, this, [this](ImapStage stage) {
        if (m_cancelButton->isEnabled())
            showStatus(m_status, syncProgressText({stage, 0, 0}));
    });
    connect(m_fetch, &MailboxFetch::progress, this, [this](qint64 fetched, qint64 total) {
        // A total above 0 ends the busy display that startFetch began with the range 0 to 0.
        m_progress->setMaximum(int(total));
        m_progress->setValue(int(fetched));
        if (m_cancelButton->isEnabled())
            showStatus(m_status, syncProgressText({ImapStage::Fetching, fetched, total}));
    });
    connect(m_fetch, &MailboxFetch::finished, this, &RequestsPage::fetchFinished);
    connect(m_fetch, &MailboxFetch::passwordWanted, this, &RequestsPage::askPassword);
    // One button both starts and stops. The running export decides which, not the button's text,
    // so the two cannot disagree.
    connect(m_exportButton, &QPushButton::clicked, this, [this] {
        if (isExporting())
            cancelExport();
        else
            exportTable();
    });
    connect(m_export, &WorkerRun::progressed, this, [this](qint64 done, qint64 total) {
        // The bar counts in int while the export counts in qint64: a total of 3,000,000,000 is
        // shown as 2,147,483,647 instead of wrapping to a negative number.
        constexpr qint64 most = std::numeric_limits<int>::max();
        m_exportProgress->setMaximum(int(qMin(total, most)));
        m_exportProgress->setValue(int(qMin(done, most)));
    });
    connect(m_settingsButton, &QPushButton::clicked, this, &RequestsPage::editMailboxSettings);

    refreshPickLists();
    refreshOwners();
    showCount();
    showStateCounts();
    if (archiveProblem.isEmpty()) {
        // An archive that did not open gets neither a stamp nor the watch timer.
        m_stamp = m_work.changeStamp();
        m_watch->start();
    }
    if (!archiveProblem.isEmpty()) {
        // Comes after showCount, so that this message is the one left in the status.
        showStatus(m_status, archiveProblem);
        m_fetchButton->setEnabled(false);
        m_importButton->setEnabled(false);
        m_exportButton->setEnabled(false);
    } else if (!m_archive.isWritable()) {
        // The export button stays enabled here: an export only reads the archive, while a
        // collection or an import has to store into it.
        showStatus(m_status, m_archive.readOnlyNote());
        m_fetchButton->setEnabled(false);
        m_importButton->setEnabled(false);
    }
    // Marking as read and changing requests are stored in the archive, so both follow the same
    // condition: it opened, and it can be written.
    const bool writable = archiveProblem.isEmpty() && m_archive.isWritable();
    m_markAllSeen->setEnabled(writable);
    for (QAction* action : std::as_const(m_changeActions))
        action->setEnabled(writable);
    armSchedule();
}

// Defaulted here, where RequestTableModel and QTemporaryDir are complete types, as their
// unique_ptrs need in order to delete them.
RequestsPage::~RequestsPage() = default;

QString RequestsPage::title() const {
    return u"申请(&R)"_s;
}

bool RequestsPage::mayClose() {
    // Closing during a reading ends its connection at once (MailboxFetch's destructor); what
    // arrived is stored, and the next reading goes on from there. Closing during an export
    // stops it (WorkerRun's destructor), and no file is left.
    return true;
}

// Builds the whole filter anew from the controls each time, so that no control needs to know of
// the others. The slice has no control to read it from and comes from m_slice.
void RequestsPage::applyFilter() {
    RequestFilter filter;
    filter.search = m_search->text();
    // With the box unticked both dates stay unset, whatever the two fields show.
    if (m_byDate->isChecked()) {
        filter.from = m_from->date();
        filter.to = m_to->date();
    }
    filter.province = m_provinceChoice->currentData().toString();
    filter.model = m_modelChoice->currentData().toString();
    if (const int state = m_stateChoice->currentData().toInt(); state >= 0)
        filter.states = {RequestState(state)};
    filter.owner = m_ownerChoice->currentData().toString();
    filter.overdue = m_overdueOnly->isChecked();
    filter.followUpDue = m_followUpDue->isChecked();
    filter.slice = m_slice;
    // Now moves on its own: only a change of what the maker chose reads the table again.
    filter.now = m_model->filter().now;
    // Because `now` was copied from the model's filter, only the maker's choices can differ. A
    // filter set at 10:00 and asked for again at 10:05 with the same choices is equal, and the
    // table keeps its rows and its scroll position.
    if (filter == m_model->filter())
        return;
    // A filter that did change gets a fresh time, which what depends on the clock (overdue,
    // follow-up due) is measured against.
    filter.now = now();
    m_model->setFilter(filter);
    // The state box gives one state at most, so the first is the only one; none is passed on as
    // nullopt.
    m_stateCounts->setChosen(filter.states.isEmpty() ? std::nullopt
                                                     : std::optional(filter.states.first()),
                             filter.overdue);
    // setFilter may leave the count unknown while a thread counts. This call then shows that
    // counting goes on, and matchingChanged calls showCount again with the number.
    showCount();
    showStateCounts();
    // Reached only when the filter really changed, so listeners hear nothing of a control that was
    // set to what it already was.
    Q_EMIT filterChanged(filter);
}

// An empty slice takes the narrowing away; the slice bar's own clearing comes here with one.
// m_slice must be set first, since applyFilter reads it.
void RequestsPage::showSlice(const RequestSlice& slice) {
    m_slice = slice;
    m_sliceBar->show(slice);
    applyFilter();
}

// The values are asked of the archive without the filter, so that choosing one province leaves the
// others in the list to change to.
void RequestsPage::refreshPickLists() {
    fillChoices(
        m_provinceChoice, u"全部省份"_s,
        inProvinceOrder(m_archive.requestValues(requestField(u"province")), m_provinceOrder));
    fillChoices(m_modelChoice, u"全部型号"_s, m_archive.requestValues(requestField(u"model")));
}

void RequestsPage::setProvinceOrder(const QStringList& provinces) {
    // An unchanged order would only repeat both queries to the archive.
    if (provinces == m_provinceOrder)
        return;
    m_provinceOrder = provinces;
    refreshPickLists();
}

// Called directly after a filter or a reading, and again by matchingChanged once a count made in a
// thread is known.
void RequestsPage::showCount() {
    const qint64 matching = m_model->matching();
    m_count->setText(matching == RequestTableModel::unknownCount
                         ? u"正在计数…"_s
                         : u"显示 %1 份申请"_s.arg(matching));
    if (!m_model->problem().isEmpty())
        showStatus(m_status, m_model->problem());
    // Zero matches means an empty archive only when nothing narrows the table and nothing failed.
    // A count still unknown is -1, so the guide does not flash up while the counting goes on.
    m_emptyGuide->setVisible(matching == 0 && m_model->filter() == RequestFilter{} &&
                             m_model->problem().isEmpty());
}

void RequestsPage::openRequest(int row) {
    // The model's request() throws for a row outside those loaded, so the row is checked before
    // anything uses it.
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_model->markSeen(row);
    RequestViewEnvironment view;
    view.archive = &m_archive;
    view.user = deskUserName();
    view.rawMailFile = [this](qint64 id) {
        return rawMailFile(id);
    };
    // Previous and next walk the table's rows, its selection following, as if the maker had
    // opened each. The rows may be read again meanwhile (a reading, another desk's change): the
    // step counts from where the request shown stands now.
    view.step =
        [this, id = m_model->request(row).id](int rows) mutable -> std::optional<ReceivedRequest> {
        // The row number may be out of date, the id is not. If the request was opened at row 5 and
        // two newer ones arrived above it, it is found at row 7, and a step of 1 goes to row 8.
        int at = 0;
        while (at < m_model->rowCount() && m_model->request(at).id != id)
            ++at;
        if (at == m_model->rowCount())
            return std::nullopt;
        const int to = at + rows;
        // Only a step past the rows loaded so far reads the next page, so walking through a long
        // table loads it page by page.
        if (to >= m_model->rowCount() && m_model->canFetchMore({}))
            m_model->fetchMore({});
        // At either end of the table nothing is returned and `id` stays as it was, so a step in
        // the other direction still counts from the request shown.
        if (to < 0 || to >= m_model->rowCount())
            return std::nullopt;
        // Kept in the lambda from one step to the next, which is why it is mutable: the next step
        // starts from this request.
        id = m_model->request(to).id;
        m_model->markSeen(to);
        m_table->selectRow(to);
        return m_model->request(to);
    };
    view.clock = &clockOf(m_environment);
    // The same choices as the table's menu, for the request shown (and the customer's others
    // opened from it), each as the archive holds it now.
    view.changeProgress = [this](const std::vector<qint64>& ids) {
        QMenu menu(this);
        // Each entry's data is the size of the menu after it was added, so the numbers start at 1:
        // the first entry holds 1 and picks m_changeChoices at 0. m_changeActions and
        // m_changeChoices must therefore keep the same order.
        for (QAction* action : std::as_const(m_changeActions))
            menu.addAction(action->text())->setData(int(menu.actions().size()));
        const QAction* chosen = menu.exec(QCursor::pos());
        if (!chosen)
            return;
        // The versions are read after the menu has closed, so that they are those of the moment of
        // choosing. An id without progress is left out, and when none remains nothing is changed.
        std::vector<SeenRequest> seen;
        for (const qint64 id : ids) {
            if (const std::optional<RequestProgress> progress = m_work.progress(id))
                seen.push_back({id, progress->version});
        }
        if (!seen.empty())
            changeRequests(seen, m_changeChoices.at(std::size_t(chosen->data().toInt() - 1)));
    };
    RequestDialog dialog(m_model->request(row), view, this);
    // The dialog may report several changes while it is open; they are gathered here into a single
    // reload.
    bool changed = false;
    connect(&dialog, &RequestDialog::requestChanged, this, [&changed] { changed = true; });
    dialog.exec();
    // The rows carry the last note and the state: read them again once, after the view.
    if (changed)
        m_model->reload();
}

// Writes the mail as it was received to a file and gives its path. An empty path tells the caller
// that there is no raw mail, no folder for it, or that it could not be written whole.
QString RequestsPage::rawMailFile(qint64 id) {
    const QByteArray raw = m_archive.rawMail(id);
    if (raw.isEmpty())
        return {};
    // One folder for the session: the mail program may read the file after the dialog closed.
    if (!m_rawMails)
        m_rawMails = std::make_unique<QTemporaryDir>();
    if (!m_rawMails->isValid())
        return {};
    // The id makes the name unique within the folder, and opening the same request again replaces
    // its file instead of adding another.
    QFile file(m_rawMails->filePath(u"申请-%1.eml"_s.arg(id)));
    // A write that took fewer bytes than the mail has, as on a full disk, counts as failed, so
    // that no cut mail is handed on.
    if (!file.open(QIODevice::WriteOnly) || file.write(raw) != raw.size())
        return {};
    return file.fileName();
}

// Starts the export and returns at once: empty when it started, otherwise why it did not. How it
// ended is told later, by exportFinished and the exported signal.
QString RequestsPage::exportTo(const QString& path) {
    if (isExporting())
        return u"正在导出表格，请等它结束或取消后再导出。"_s;
    if (const QString refused = outputRefusal(path, {m_environment.archivePath});
        !refused.isEmpty())
        return refused;
    // The work holds nothing of the page's: it reads through a connection of its own, and what
    // it finds comes back through `outcome` once its thread has ended.
    auto outcome = std::make_shared<RequestExport>();
    // A local pointer lets the work capture the run without capturing `this`.
    WorkerRun* run = m_export;
    // The filter and the path are copied at the start, so narrowing the table during the export
    // does not change what is written.
    const bool started = run->start(
        [run, outcome, archive = m_environment.archivePath, filter = m_model->filter(), path] {
            RequestExportReport report;
            report.progress = [run](qint64 written, qint64 total) {
                run->progress(written, total, {});
            };
            report.stopRequested = [run] {
                return run->stopRequested();
            };
            *outcome = exportRequests(archive, filter, path, report);
        });
    if (!started)
        return u"正在导出表格，请等它结束或取消后再导出。"_s;
    // Each export brings its own path and outcome. Were the connection not single-shot, the end of
    // a second export would also call the first one's handler, with the old path and result.
    connect(
        run, &WorkerRun::finished, this, [this, outcome, path] { exportFinished(path, *outcome); },
        Qt::SingleShotConnection);
    m_exportButton->setText(u"取消导出(&E)"_s);
    m_exportButton->setAccessibleName(u"取消导出"_s);
    m_exportProgress->setRange(0, 0); // busy until the requests are counted
    m_exportProgress->setVisible(true);
    showStatus(m_status, u"正在导出 %1…"_s.arg(QDir::toNativeSeparators(path)));
    return {};
}

bool RequestsPage::isExporting() const {
    return m_export->isRunning();
}

void RequestsPage::cancelExport() {
    if (!isExporting())
        return;
    // Only asks: the export polls stopRequested, and the button and the progress bar are put back
    // in exportFinished once the thread has ended.
    m_export->requestStop();
    m_status->setText(u"正在取消导出…"_s);
}

void RequestsPage::exportTable() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = chooseSaveFile(this, u"导出表格"_s, QDir(folder).filePath(u"样品申请.xlsx"_s),
                                  u"Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"_s);
    if (path.isEmpty())
        return;
    // A name with neither ending becomes a workbook: “七月” turns into “七月.xlsx” and “v1.2” into
    // “v1.2.xlsx”, while “表.CSV” stays as it is.
    if (!path.endsWith(u".xlsx"_s, Qt::CaseInsensitive) &&
        !path.endsWith(u".csv"_s, Qt::CaseInsensitive))
        path += u".xlsx"_s;
    if (const QString problem = exportTo(path); !problem.isEmpty()) {
        m_environment.messageBoxes->error(problem);
        return;
    }
    // Set only after the export has started. An export begun through exportTo alone leaves it
    // false and so ends without the question whether to open the file.
    m_openExported = true;
}

void RequestsPage::exportFinished(const QString& path, const RequestExport& result) {
    // Taken and reset before anything else, so that a failed or stopped export does not leave its
    // offer to the next one.
    const bool offerToOpen = std::exchange(m_openExported, false);
    m_exportButton->setText(u"导出表格(&E)…"_s);
    m_exportButton->setAccessibleName(u"导出表格"_s);
    m_exportProgress->setVisible(false);
    const QString shownPath = QDir::toNativeSeparators(path);
    if (!result.problem.isEmpty()) {
        showStatus(m_status, u"没有导出：%1"_s.arg(result.problem));
        m_environment.messageBoxes->error(result.problem);
    } else if (result.stopped) {
        showStatus(m_status, u"已取消导出，没有写入 %1"_s.arg(shownPath));
    } else {
        QString text = u"已导出 %1 份申请到 %2"_s.arg(result.written).arg(shownPath);
        if (!result.notes.isEmpty())
            text += u"\n⚠ "_s + result.notes.join(u"\n⚠ "_s);
        showStatus(m_status, text);
    }
    // Sent for each of the three ends, written, stopped or failed, and before the question below,
    // so that listeners do not wait for the maker's answer.
    Q_EMIT exported(path, result);
    if (!offerToOpen || !result.problem.isEmpty() || result.stopped)
        return;
    const bool open = m_environment.messageBoxes->question(
        u"已写入 %1（%2 份申请）。\n现在用表格程序打开吗？"_s.arg(shownPath).arg(result.written));
    if (open && !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        m_environment.messageBoxes->error(u"无法用系统的表格程序打开 %1"_s.arg(path));
}

void RequestsPage::editMailboxSettings() {
    MailboxSettingsDialog dialog(m_environment.mailboxIniPath, this);
    // Whether to ask for the password each time is held by m_fetch, so it is handed to the dialog
    // here and taken back only when the dialog is accepted.
    dialog.setAskEachTime(m_fetch->asksEachTime());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_fetch->setAskEachTime(dialog.askEachTime());
    // A password saved now may be what the schedule waited for.
    m_timetable.stopWaitingForMaker();
    armSchedule();
}

void RequestsPage::askPassword(const QString& account, const QString& why) {
    auto* question = new MailboxPasswordDialog(account, why, this);
    m_passwordQuestion = question;
    connect(question, &QDialog::accepted, this, [this, question] {
        m_status->setText(u"正在连接邮箱…"_s);
        m_fetch->givePassword(question->takePassword());
    });
    // Closed without a password, by its own button or by 取消收取.
    connect(question, &QDialog::rejected, m_fetch, &MailboxFetch::cancel);
    m_status->setText(u"请输入邮箱 %1 的密码"_s.arg(outsideText(account)));
    // open() returns at once, unlike exec(), so the fetch's signals go on being handled. The
    // answer arrives through accepted or rejected.
    question->open();
}

void RequestsPage::fetchNewRequests() {
    // Without settings there is nothing to connect to. The settings are offered, but no fetch
    // follows by itself: the maker presses the button again.
    if (m_environment.mailboxIniPath.isEmpty() || !QFile::exists(m_environment.mailboxIniPath)) {
        showStatus(m_status, u"还没有邮箱设置：请先填写“邮箱设置…”"_s);
        editMailboxSettings();
        return;
    }
    // The import uses the same progress bar and cancel button; importMailFiles refuses in the same
    // way while a fetch runs.
    if (m_import->running()) {
        m_status->setText(u"正在导入邮件文件：导入结束后再收取新申请"_s);
        return;
    }
    if (startFetch(MailboxFetch::Asking::Maker))
        showStatus(m_status, u"正在连接邮箱…"_s);
}

// Shared by the maker's button and readings that must not ask for a password. When the fetch does
// not start, false is returned and no widget has been touched.
bool RequestsPage::startFetch(MailboxFetch::Asking asking) {
    if (!m_fetch->start(m_environment.mailboxIniPath, m_environment.archivePath, asking))
        return false;
    // Remembered because `finished` does not tell who began the reading; fetchFinished takes it
    // and resets it.
    m_scheduledReading = asking == MailboxFetch::Asking::Never;
    readingBegins();
    m_fetchButton->setEnabled(false);
    m_cancelButton->setEnabled(true);
    m_cancelButton->setVisible(true);
    m_progress->setRange(0, 0); // busy until the folder's size is known
    m_progress->setVisible(true);
    return true;
}

void RequestsPage::fetchFinished(const MailboxCollection& collection, const QString& problem) {
    const bool scheduled = std::exchange(m_scheduledReading, false);
    // A question still open would ask for the password of a fetch that has already ended.
    if (m_passwordQuestion)
        m_passwordQuestion->close();
    m_fetchButton->setEnabled(m_archive.isWritable());
    m_cancelButton->setVisible(false);
    m_progress->setVisible(false);
    // Read again even when the fetch failed or was cancelled, since the mails that arrived before
    // that are stored.
    m_model->reload();
    showCount();
    refreshPickLists();
    QString text = problem;
    // True means the end has been dealt with, and the status is left alone here.
    if (scheduleHeardEnd(scheduled, collection, text))
        return;
    if (!problem.isEmpty()) {
        showStatus(m_status, text);
        return;
    }
    const SyncOutcome& outcome = collection.outcome;
    // 12 mails with 3 new requests read “收取了 12 封邮件，新申请 3 份”; the clauses below are added to this
    // sentence, each only when it applies.
    text += u"收取了 %1 封邮件，新申请 %2 份"_s.arg(outcome.fetched).arg(outcome.newRequests);
    // A cancelled reading is told as cancelled even when a failure is recorded as well.
    if (outcome.cancelled)
        text += u"；已取消，其余邮件下次收取"_s;
    else if (!collection.failure.isEmpty())
        text += u"；未完成：%1（已取得的邮件已保存）"_s.arg(collection.failure);
    if (!outcome.archiveProblem.isEmpty())
        text += u"；"_s + outcome.archiveProblem;
    if (!outcome.problems.isEmpty())
        text +=
            u"；%1 封邮件无法读取：%2"_s.arg(outcome.problems.size()).arg(outcome.problems.first());
    // Only a reading the maker did not start is announced; after pressing the button the maker is
    // already looking at the result.
    if (scheduled && outcome.newRequests > 0) {
        if (const std::optional<ReceivedRequest> newest =
                m_archive.newestStoredAfter(m_readingFrom))
            if (const auto notice = newRequestsNotice(outcome.newRequests, *newest)) {
                // The signal is sent in either case. The status repeats the line only when there
                // are no tray notices, so that the news is not lost.
                Q_EMIT newRequestsArrived(*notice);
                if (!m_trayNotices)
                    text += u"\n"_s + notice->line();
            }
    }
    showStatus(m_status, text);
}

QPushButton* RequestsPage::makeImportButton() {
    m_import = new MailFileImportRun(this);
    auto* button = new QPushButton(u"导入邮件文件(&I)…"_s, this);
    button->setObjectName(u"importMailFiles"_s);
    button->setAccessibleName(u"导入邮件文件"_s);
    // One file (an .eml, an mbox) or one folder (a Maildir, a folder of mails): the two choices
    // the file dialogs have.
    auto* choices = new QMenu(button);
    choices->setObjectName(u"importChoices"_s);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    choices->addAction(u"邮件文件（.eml 或 mbox）(&F)…"_s, this, [this, documents] {
        const QString file = chooseOpenFile(this, u"导入邮件文件"_s, documents,
                                            u"邮件 (*.eml *.mbox);;所有文件 (*)"_s);
        if (!file.isEmpty())
            importMailFiles({file});
    });
    choices->addAction(u"邮件文件夹（Maildir 或存放邮件的文件夹）(&D)…"_s, this, [this, documents] {
        const QString folder = chooseFolder(this, u"导入邮件文件夹"_s, documents);
        if (!folder.isEmpty())
            importMailFiles({folder});
    });
    button->setMenu(choices);
    connect(m_import, &MailFileImportRun::progress, this, [this](int mails) {
        m_status->setText(u"正在读取邮件文件：已读 %1 封…"_s.arg(mails));
    });
    connect(m_import, &MailFileImportRun::finished, this, &RequestsPage::importFinished);
    // The one cancel button stops whichever reading runs.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (!m_import->running())
            return;
        m_import->cancel();
        m_status->setText(u"正在停止：存好已读到的申请后停止…"_s);
    });
    return button;
}

void RequestsPage::importMailFiles(const QStringList& paths) {
    // A fetch leaves the import button enabled, so this can be reached while one runs; the status
    // then says why nothing starts.
    if (m_fetch->running()) {
        m_status->setText(u"正在收取新申请：收取结束后再导入邮件文件"_s);
        return;
    }
    if (!m_import->start(paths, m_environment.archivePath))
        return;
    readingBegins();
    // Both starting buttons are off during an import, and importFinished turns them on again only
    // for a writable archive.
    m_fetchButton->setEnabled(false);
    m_importButton->setEnabled(false);
    m_cancelButton->setEnabled(true);
    m_cancelButton->setVisible(true);
    m_progress->setRange(0, 0); // how many mails an mbox holds is known only once it is read
    m_progress->setVisible(true);
    m_status->setText(u"正在读取邮件文件…"_s);
}

void RequestsPage::importFinished(const MailFileImport& import) {
    // Done before the return below, so that an import that failed does not leave the schedule
    // unarmed.
    m_timetable.readingEnded(QDateTime::currentDateTimeUtc(), false);
    armSchedule();
    m_fetchButton->setEnabled(m_archive.isWritable());
    m_importButton->setEnabled(m_archive.isWritable());
    m_cancelButton->setVisible(false);
    m_progress->setVisible(false);
    // Comes before the check for a problem, so that the table shows what the archive holds now in
    // either case.
    m_model->reload();
    showCount();
    refreshPickLists();
    if (!import.archiveProblem.isEmpty()) {
        showStatus(m_status, u"没有导入：%1"_s.arg(import.archiveProblem));
        return;
    }
    // 10 mails with 7 requests, 4 of them new, and 3 skipped read “读取了 10 封邮件：7 份申请，其中新申请 4 份，3
    // 封不是申请，已跳过”.
    QString text = u"读取了 %1 封邮件：%2 份申请，其中新申请 %3 份"_s.arg(import.mails)
                       .arg(import.requests)
                       .arg(import.newRequests);
    if (import.skipped > 0)
        text += u"，%1 封不是申请，已跳过"_s.arg(import.skipped);
    if (import.cancelled)
        text += u"；已取消，读到的申请已保存"_s;
    // The first problem and warning name a file and may quote a mail: plain text, and short.
    auto firstOf = [](const QStringList& lines) {
        // first() needs a list that is not empty; both uses below check that beforehand.
        return shownLine(lines.first(), 200);
    };
    if (!import.problems.isEmpty())
        text += u"；%1 个问题：%2"_s.arg(import.problems.size()).arg(firstOf(import.problems));
    if (!import.warnings.isEmpty())
        text += u"\n⚠ "_s + firstOf(import.warnings);
    showStatus(m_status, text);
}
