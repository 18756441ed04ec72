/*
 * Counts the requests a filter lets through and shows the result as a chart beside a table of the
 * same figures. setFilter and showEvent lead to count, which starts m_run; its answer arrives in
 * counted, which stores m_figures and calls drawChart. Chart and table are both made from
 * m_figures and m_chart, so a row number means the same in either, and choose turns it into the
 * slice sent by sliceChosen. followRequestsPage ties this to the requests page in both directions.
 */
#include "desk/StatisticsPage.h"

#include "desk/FigureTableModel.h"
#include "desk/FileChooser.h"
#include "desk/RequestTableModel.h"
#include "desk/RequestsPage.h"
#include "desk/StatisticsCharts.h"
#include "settings/Clock.h"
#include "ui/MessageBoxes.h"

#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The list and the table have no text to carry a shortcut, so the label's mnemonic, such as Alt+N,
// moves the focus to its buddy.
QLabel* buddy(const QString& text, QWidget* to, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(to);
    return label;
}

// Enter on a row of the figures, as a click on its bar.
class RowKeys final : public QObject {
public:
    // The filter is a child of the table it watches, so it lives as long as the table and needs no
    // other owner.
    RowKeys(QTableView* table, std::function<void(int)> chosen)
        : QObject(table), m_table(table), m_chosen(std::move(chosen)) {
        table->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type is checked before the cast, since other kinds of event pass through here too.
        if (watched == m_table && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
                m_table->currentIndex().isValid()) {
                m_chosen(m_table->currentIndex().row());
                // Returning true ends the key press here, so the table does not handle it as well.
                // Without a current row the key goes on to the table as usual.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* m_table;
    std::function<void(int)> m_chosen;
};

} // namespace

StatisticsPage::StatisticsPage(const StatisticsPageEnvironment& environment, QWidget* parent)
    : DeskPage(parent), m_environment(environment),
      m_run(environment.archivePath, environment.zone), m_charts(new QListView(this)),
      m_view(new QChartView(this)), m_figureModel(new FigureTableModel(this)),
      m_figureView(new QTableView(this)), m_note(new QLabel(this)),
      m_showRows(new QPushButton(u"显示这些申请(&A)"_s, this)),
      m_copy(new QPushButton(u"复制图表(&C)"_s, this)),
      m_save(new QPushButton(u"保存为图片(&S)…"_s, this)) {
    setObjectName(u"statisticsPage"_s);
    QStringList titles;
    for (const StatisticsChart chart : statisticsCharts)
        titles << chartTitle(chart);
    m_charts->setObjectName(u"chartList"_s);
    m_charts->setAccessibleName(u"图表"_s);
    m_charts->setModel(new QStringListModel(titles, m_charts));
    m_charts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_charts->setMaximumWidth(180);
    // The list's row is taken from the enum's value here, while the slot below looks the chart up
    // in statisticsCharts by row. The two agree only as long as the enum numbers the charts in
    // that array's order.
    m_charts->setCurrentIndex(m_charts->model()->index(int(m_chart), 0));
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(m_charts->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    showChart(statisticsCharts.at(size_t(current.row())));
            });

    m_view->setObjectName(u"chartView"_s);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFocusPolicy(Qt::NoFocus); // the table beside it is the keyboard's way in
    m_view->setMinimumSize(480, 320);
    m_figureView->setObjectName(u"figureTable"_s);
    m_figureView->setModel(m_figureModel);
    m_figureView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_figureView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_figureView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_figureView->verticalHeader()->hide();
    m_figureView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_figureView->setMinimumWidth(300);
    m_figureView->setMaximumWidth(420);
    connect(m_figureView, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { choose(index.row()); });
    // Not kept in a member: the table owns it as its parent.
    new RowKeys(m_figureView, [this](int row) { choose(row); });
    m_note->setObjectName(u"statisticsNote"_s);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setAccessibleName(u"统计说明"_s);
    m_note->setWordWrap(true);
    m_showRows->setObjectName(u"showRowsButton"_s);
    m_copy->setObjectName(u"copyChartButton"_s);
    m_save->setObjectName(u"saveChartButton"_s);
    // With no current row, row() is -1 and the first row is taken instead; choose ignores it if
    // the table has no slices.
    connect(m_showRows, &QPushButton::clicked, this,
            [this] { choose(qMax(0, m_figureView->currentIndex().row())); });
    connect(m_copy, &QPushButton::clicked, this, &StatisticsPage::copyChart);
    connect(m_save, &QPushButton::clicked, this, &StatisticsPage::askImageFile);

    auto* figures = new QVBoxLayout;
    figures->addWidget(buddy(u"数据(&N)："_s, m_figureView, this));
    figures->addWidget(m_figureView, 1);
    figures->addWidget(m_showRows);
    auto* charts = new QVBoxLayout;
    charts->addWidget(buddy(u"图表(&L)："_s, m_charts, this));
    charts->addWidget(m_charts, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(charts);
    middle->addWidget(m_view, 1);
    middle->addLayout(figures);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_note, 1);
    actions->addWidget(m_copy);
    actions->addWidget(m_save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addLayout(actions);
    setTabOrder(m_charts, m_figureView);
    setTabOrder(m_figureView, m_showRows);
    setTabOrder(m_showRows, m_copy);
    setTabOrder(m_copy, m_save);

    connect(&m_run, &StatisticsRun::counted, this, &StatisticsPage::counted);
    // Draws the still empty figures, so that chart and table exist before the first count, which
    // starts when the page is shown.
    drawChart();
}

StatisticsPage::~StatisticsPage() = default;

QString StatisticsPage::title() const {
    return u"统计(&B)"_s;
}

// While the page is hidden the filter is only remembered; showEvent counts with it later.
void StatisticsPage::setFilter(const RequestFilter& filter) {
    m_filter = filter;
    if (isVisible())
        count();
}

void StatisticsPage::showEvent(QShowEvent* event) {
    DeskPage::showEvent(event);
    // Requests read or worked on since the last count show when the page is shown again.
    count();
}

void StatisticsPage::count() {
    // The fallback clock is static, so the reference to it stays valid after this call.
    static const SystemClock systemClock;
    const Clock& clock = m_environment.clock ? *m_environment.clock : systemClock;
    m_note->setText(u"正在统计…"_s);
    m_run.start(m_filter, clock.now());
}

void StatisticsPage::counted(const RequestStatistics& figures, const QString& problem) {
    // A failed count replaces just the note: m_figures and the chart keep the last result that
    // arrived.
    if (!problem.isEmpty()) {
        m_note->setText(problem);
        return;
    }
    m_figures = figures;
    QString note = figuresNote(figures);
    if (!m_filter.slice.isEmpty())
        note += u"（申请页的图表所选仍在）"_s;
    // The note is set before drawChart, which copies its text into the chart's accessible
    // description.
    m_note->setText(note);
    drawChart();
}

void StatisticsPage::showChart(StatisticsChart chart) {
    if (chart == m_chart)
        return;
    // m_chart changes before the list does. setCurrentIndex makes the list call showChart again,
    // and that inner call returns at the check above, so the chart is drawn once.
    m_chart = chart;
    const QModelIndex index = m_charts->model()->index(int(chart), 0);
    if (m_charts->currentIndex() != index)
        m_charts->setCurrentIndex(index);
    drawChart();
}

void StatisticsPage::drawChart() {
    // The current row is read before the model gets its new table and is put back at the end if it
    // still exists. Row 7 is not restored in a table of five rows.
    const int row = m_figureView->currentIndex().row();
    m_figureModel->setTable(figureTable(m_figures, m_chart));
    // setChart takes ownership of the new chart and releases the old one to the caller, so the old
    // one is deleted here, once the view no longer uses it. On the first call that is the view's
    // own default chart.
    QChart* old = m_view->chart();
    m_view->setChart(
        makeStatisticsChart(m_chart, m_figures, [this](int chosen) { choose(chosen); }));
    delete old;
    const QString title = chartTitle(m_chart);
    m_view->setAccessibleName(title);
    m_view->setAccessibleDescription(m_note->text());
    m_figureView->setAccessibleName(title + u"的数据"_s);
    if (row >= 0 && row < m_figureModel->rowCount())
        m_figureView->setCurrentIndex(m_figureModel->index(row, 0));
}

// The model holds the table the chart was drawn from, so a bar's row can be looked up here
// directly. The check is against slices, not rows: a row with no slice behind it does nothing.
void StatisticsPage::choose(int row) {
    const FigureTable& table = m_figureModel->table();
    if (row < 0 || size_t(row) >= table.slices.size())
        return;
    Q_EMIT sliceChosen(table.slices.at(size_t(row)));
}

QImage StatisticsPage::chartImage(qreal scale) const {
    // A scale below the screen's own ratio is raised to it. A view of 480 by 320 at scale 2 gives
    // 960 by 640 pixels on a screen of ratio 1, and 1440 by 960 on one of ratio 3.
    const qreal ratio = qMax(scale, m_view->devicePixelRatioF());
    QImage image(m_view->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it is filled before anything is painted.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    m_view->render(&painter);
    // The painter lets go of the image before it is returned.
    painter.end();
    return image;
}

QString StatisticsPage::saveImage(const QString& path) const {
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure on the
    // way leaves an existing picture as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
    QImageWriter writer(&file, "png");
    // commit runs only after the picture was written in full.
    if (!writer.write(chartImage()) || !file.commit())
        return u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), writer.errorString());
    return {};
}

void StatisticsPage::copyChart() const {
    QGuiApplication::clipboard()->setImage(chartImage());
}

void StatisticsPage::askImageFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = chooseSaveFile(this, u"保存为图片"_s,
                                  QDir(folder).filePath(chartTitle(m_chart) + u".png"_s),
                                  u"PNG 图片 (*.png)"_s);
    if (path.isEmpty())
        return;
    if (!path.endsWith(u".png"_s, Qt::CaseInsensitive))
        path += u".png"_s;
    // messageBoxes may be null, and the problem is then not shown.
    if (const QString problem = saveImage(path); !problem.isEmpty() && m_environment.messageBoxes)
        m_environment.messageBoxes->error(problem);
}

void followRequestsPage(StatisticsPage& statistics, RequestsPage& requests, QTabWidget& pages) {
    // filterChanged tells of later changes only, so the filter already in force is handed over
    // once by hand.
    statistics.setFilter(requests.model()->filter());
    QObject::connect(&requests, &RequestsPage::filterChanged, &statistics,
                     &StatisticsPage::setFilter);
    // The slice is applied first, then the tab is switched, and the focus is set last, when the
    // table's page is the current one. `pages` is held by reference and must outlive the
    // connection, which ends with either page.
    QObject::connect(&statistics, &StatisticsPage::sliceChosen, &requests,
                     [&requests, &pages](const RequestSlice& slice) {
                         requests.showSlice(slice);
                         pages.setCurrentWidget(&requests);
                         requests.table()->setFocus();
                     });
}
