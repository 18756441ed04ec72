// The 统计 page in the desk's window, offscreen: its charts count what the requests page shows, a
// click on a bar or Enter on a row of the figures shows those requests there, the chart goes out
// as a picture, and a hostile value from the archive stays text.

#include "desk/DeskWindow.h"
#include "desk/FigureTableModel.h"
#include "desk/RequestTableModel.h"
#include "desk/RequestsPage.h"
#include "desk/StatisticsCharts.h"
#include "desk/StatisticsPage.h"
#include "support/OwnUserFolders.h"
#include "support/RecordingMessageBoxes.h"
#include "support/UnnamedControls.h"
#include "tests/maker/archive/ArchiveRequests.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString hostileModel = u"<img src=/dev/zero>\x1b[31m"_s;

// Three requests of NV-100, two of QX-10 and one of a model named like markup, sent in the last
// days.
bool fillArchive(const QString& path) {
    RequestArchive archive;
    if (!archive.open(path).isEmpty())
        return false;
    const QStringList models{u"NV-100"_s, u"QX-10"_s,  u"NV-100"_s,
                             u"QX-10"_s,  u"NV-100"_s, hostileModel};
    std::vector<ArchiveMail> mails;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < models.size(); ++i) {
        TestRequest shape;
        shape.sent = now.addSecs(-3600 * (i + 1));
        shape.arrived = shape.sent.addSecs(60);
        shape.company = u"公司%1"_s.arg(i);
        shape.mobile = u"1380013%1"_s.arg(i, 4, 10, QChar(u'0'));
        shape.mail = u"buyer%1@example.com"_s.arg(i);
        ArchiveMail mail = testMail(quint32(i + 1), shape);
        mail.request.texts.cbb_Model = models.at(i);
        mail.request.texts.cbb_Region1 = u"河北省"_s;
        mails.push_back(std::move(mail));
    }
    return archive.store(mails).added == int(mails.size());
}

// The desk's window with its requests page and the statistics beside it, as the program has them.
struct Desk {
    explicit Desk(const QTemporaryDir& folder)
        : requests(new RequestsPage(
              {&boxes, folder.filePath(u"requests.sqlite"_s), folder.filePath(u"mailbox.ini"_s)},
              &window)),
          statistics(new StatisticsPage({&boxes, folder.filePath(u"requests.sqlite"_s)}, &window)) {
        window.insertPage(0, requests);
        window.insertPage(1, statistics);
        followRequestsPage(*statistics, *requests, *window.tabs());
        window.resize(1366, 740);
    }

    bool showStatistics() {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.tabs()->setCurrentWidget(statistics);
        return QTest::qWaitFor([this] { return !statistics->isCounting(); });
    }
    qint64 shownRequests() const { return requests->model()->matching(); }

    RecordingMessageBoxes boxes;
    DeskWindow window;
    RequestsPage* requests;
    StatisticsPage* statistics;
};

} // namespace

class TestStatisticsPage final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        useOwnUserFolders(m_dir.path());
        QVERIFY(fillArchive(m_dir.filePath(u"requests.sqlite"_s)));
    }

    void clickShowsTheRequestsBehindABar();
    void chartsFollowTheRequestsFilter();
    void figuresByKeyboard();
    void chartAsPicture();
    void hostileValuesStayText();

private:
    QTemporaryDir m_dir;
};

void TestStatisticsPage::clickShowsTheRequestsBehindABar() {
    Desk desk(m_dir);
    QVERIFY(desk.showStatistics());
    QCOMPARE(desk.statistics->figures().total, qint64(6));
    desk.statistics->showChart(StatisticsChart::Models);
    QChartView* view = desk.statistics->chartView();
    // The second bar from the top: QX-10's two requests.
    const std::optional<QPointF> bar = rowPosition(view->chart(), StatisticsChart::Models, 1);
    QVERIFY(bar);
    QCOMPARE(desk.statistics->figureView()->model()->index(1, 0).data().toString(), u"QX-10"_s);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(*bar));
    QTRY_COMPARE(desk.window.tabs()->currentWidget(), desk.requests);
    QTRY_COMPARE(desk.shownRequests(), qint64(2));
    auto* said = desk.requests->findChild<QLabel*>(u"chartSliceText"_s);
    QVERIFY(said && said->isVisible());
    QCOMPARE(said->text(), u"图表所选：型号：QX-10"_s);

    // Back on the statistics, the charts count what the table shows now.
    desk.window.tabs()->setCurrentWidget(desk.statistics);
    QTRY_VERIFY(!desk.statistics->isCounting());
    QCOMPARE(desk.statistics->figures().total, qint64(2));
    // The choice dropped: every request again.
    desk.window.tabs()->setCurrentWidget(desk.requests);
    auto* clear = desk.requests->findChild<QPushButton*>(u"clearChartSlice"_s);
    QVERIFY(clear);
    clear->click();
    QTRY_COMPARE(desk.shownRequests(), qint64(6));
    QVERIFY(!said->isVisible());
}

void TestStatisticsPage::chartsFollowTheRequestsFilter() {
    Desk desk(m_dir);
    QVERIFY(desk.showStatistics());
    desk.window.tabs()->setCurrentWidget(desk.requests);
    auto* search = desk.requests->findChild<QLineEdit*>(u"search"_s);
    QVERIFY(search);
    QTest::keyClicks(search, u"NV-100"_s);
    QTRY_COMPARE(desk.shownRequests(), qint64(3));
    desk.window.tabs()->setCurrentWidget(desk.statistics);
    QTRY_VERIFY(!desk.statistics->isCounting());
    QCOMPARE(desk.statistics->figures().total, qint64(3));
    QCOMPARE(desk.statistics->figures().models.size(), size_t(1));
}

void TestStatisticsPage::figuresByKeyboard() {
    Desk desk(m_dir);
    QVERIFY(desk.showStatistics());
    // Every control has a name a screen reader says, and each Alt letter leads to one place on
    // either page, the tabs' letters included.
    QCOMPARE(unnamedControls(*desk.statistics), QStringList());
    for (DeskPage* page :
         {static_cast<DeskPage*>(desk.requests), static_cast<DeskPage*>(desk.statistics)}) {
        desk.window.tabs()->setCurrentWidget(page);
        const QStringList clashes = clashingMnemonics(desk.window);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u"; "_s)));
    }
    QTest::keyClick(&desk.window, Qt::Key_L, Qt::AltModifier);
    auto* charts = desk.statistics->findChild<QWidget*>(u"chartList"_s);
    QTRY_COMPARE(QApplication::focusWidget(), charts);
    // Down the list to 每月申请数 (the second chart, shown first), then the table, the month of
    // now last: Enter shows its requests.
    QTest::keyClick(charts, Qt::Key_Down);
    QCOMPARE(desk.statistics->currentChart(), StatisticsChart::Models);
    QTest::keyClick(charts, Qt::Key_Up);
    QCOMPARE(desk.statistics->currentChart(), StatisticsChart::Months);
    QTableView* figures = desk.statistics->figureView();
    QCOMPARE(figures->model()->rowCount(), 12);
    QTest::keyClick(&desk.window, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), figures);
    QTest::keyClick(figures, Qt::Key_End, Qt::ControlModifier);
    const QString thisMonth = figures->currentIndex().siblingAtColumn(0).data().toString();
    QCOMPARE(thisMonth, QDate::currentDate().toString(u"yyyy-MM"_s));
    QTest::keyClick(figures, Qt::Key_Return);
    QTRY_COMPARE(desk.window.tabs()->currentWidget(), desk.requests);
    // Six requests sent in the last hours: all of them this month, unless the month just began.
    QTRY_COMPARE(desk.shownRequests(),
                 figures->currentIndex().siblingAtColumn(1).data().toLongLong());
}

void TestStatisticsPage::chartAsPicture() {
    Desk desk(m_dir);
    QVERIFY(desk.showStatistics());
    const QString path = m_dir.filePath(u"chart.png"_s);
    QCOMPARE(desk.statistics->saveImage(path), QString());
    QImage saved(path);
    QVERIFY(!saved.isNull());
    const QSize shown = desk.statistics->chartView()->size();
    QVERIFY2(saved.width() >= 2 * shown.width() && saved.height() >= 2 * shown.height(),
             qPrintable(u"%1 × %2"_s.arg(saved.width()).arg(saved.height())));
    // Not one colour: the chart was drawn into it.
    bool drawn = false;
    for (int y = 0; y < saved.height() && !drawn; y += 7)
        for (int x = 0; x < saved.width() && !drawn; x += 7)
            drawn = saved.pixel(x, y) != saved.pixel(0, 0);
    QVERIFY(drawn);
    QCOMPARE(desk.statistics->saveImage(m_dir.filePath(u"no/such/folder/chart.png"_s)).left(5),
             u"无法写入 "_s);

    desk.statistics->copyChart();
    QCOMPARE(QGuiApplication::clipboard()->image().size(), saved.size());
}

void TestStatisticsPage::hostileValuesStayText() {
    Desk desk(m_dir);
    QVERIFY(desk.showStatistics());
    desk.statistics->showChart(StatisticsChart::Models);
    // In the figures, its controls visible; on the chart's axis, escaped for its rich text.
    QCOMPARE(desk.statistics->figureView()->model()->index(2, 0).data().toString(),
             u"<img src=/dev/zero>␛[31m"_s);
    const auto axes = desk.statistics->chartView()->chart()->axes(Qt::Vertical);
    QCOMPARE(axes.size(), 1);
    const QStringList categories = static_cast<QBarCategoryAxis*>(axes.first())->categories();
    QVERIFY2(categories.contains(u"&lt;img src=/dev/zero&gt;␛[31m"_s),
             qPrintable(categories.join(u" | "_s)));
}

QTEST_MAIN(TestStatisticsPage)
#include "tst_statisticspage.moc"
