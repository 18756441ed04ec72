// The desk's 统计 page, measured in the process (scripts/bench):
//   bench-statistics <archive> all|year   shows the page over the archive, then sets the
//                                         requests page's filter on it (every request, or those
//                                         sent from 2024-07-01 to 2025-06-30) and prints the
//                                         milliseconds from the filter set to every chart
//                                         counted and the one shown drawn, then the requests
//                                         counted

#include "desk/StatisticsPage.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3 || (arguments.at(2) != u"all"_s && arguments.at(2) != u"year"_s)) {
        QTextStream(stderr) << "usage: bench-statistics <archive> all|year\n";
        return 2;
    }
    StatisticsPage page({nullptr, arguments.at(1)});
    page.resize(1366, 740);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page))
        return 1;
    // The count of the page's showing: the archive's pages read once, as after any earlier look.
    while (page.isCounting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    RequestFilter filter;
    if (arguments.at(2) == u"year"_s) {
        filter.from = QDate(2024, 7, 1);
        filter.to = QDate(2025, 6, 30);
    } else {
        filter.search = u"x"_s; // a filter of another value first, so that `all` is a change
        page.setFilter(filter);
        while (page.isCounting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        filter = {};
    }
    QElapsedTimer clock;
    clock.start();
    page.setFilter(filter);
    while (page.isCounting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    page.chartView()->repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    QTextStream(stdout) << ms << ' ' << page.figures().total << '\n';
    return 0;
}
