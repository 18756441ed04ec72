/*
 * Turns counted figures into plain texts: a table per chart, a note on the requests the time
 * charts leave out, and the rows of one sheet. figureTable picks a chart's bars and builds the
 * rows with their shares; figureSheet calls it for the charts in statisticsCharts order and puts
 * the note on top. Nothing here counts requests or changes the figures.
 */
#include "maker/statistics/StatisticsTables.h"

using namespace Qt::StringLiterals;

namespace {

const std::vector<ChartBar>& barsOf(const RequestStatistics& figures, StatisticsChart chart) {
    switch (chart) {
    case StatisticsChart::Weeks:
        return figures.weeks;
    case StatisticsChart::Months:
        return figures.months;
    case StatisticsChart::Models:
        return figures.models;
    case StatisticsChart::Provinces:
        return figures.provinces;
    case StatisticsChart::Purposes:
        return figures.purposes;
    case StatisticsChart::CompanyKinds:
        return figures.companyKinds;
    case StatisticsChart::States:
        return figures.states;
    case StatisticsChart::ContactTimes:
        return figures.contactTimes;
    case StatisticsChart::Promise:
        break;
    }
    // Static, because a reference is returned and must outlive the call. Promise comes here: its
    // months hold two counts rather than a bar, and figureTable deals with them before it calls
    // barsOf.
    static const std::vector<ChartBar> none;
    return none;
}

QString heading(StatisticsChart chart) {
    switch (chart) {
    case StatisticsChart::Weeks:
        return u"周（自周一）"_s;
    case StatisticsChart::Months:
    case StatisticsChart::Promise:
        return u"月份"_s;
    case StatisticsChart::Models:
        return u"型号"_s;
    case StatisticsChart::Provinces:
        return u"省份"_s;
    case StatisticsChart::Purposes:
        return u"用途"_s;
    case StatisticsChart::CompanyKinds:
        return u"企业性质"_s;
    case StatisticsChart::States:
        return u"状态"_s;
    case StatisticsChart::ContactTimes:
        return u"首次联系用时"_s;
    }
    return {};
}

// One decimal and no percent sign, which the heading carries. Rows are rounded one by one, so
// three equal bars give 33.3 each and add up to 99.9.
QString percentText(double percent) {
    return QString::number(percent, 'f', 1);
}

} // namespace

QString chartTitle(StatisticsChart chart) {
    switch (chart) {
    case StatisticsChart::Weeks:
        return u"每周申请数"_s;
    case StatisticsChart::Months:
        return u"每月申请数"_s;
    case StatisticsChart::Models:
        return u"按型号"_s;
    case StatisticsChart::Provinces:
        return u"按省份"_s;
    case StatisticsChart::Purposes:
        return u"按用途"_s;
    case StatisticsChart::CompanyKinds:
        return u"按企业性质"_s;
    case StatisticsChart::States:
        return u"状态漏斗"_s;
    case StatisticsChart::Promise:
        return u"24小时内联系的比例"_s;
    case StatisticsChart::ContactTimes:
        return u"首次联系用时"_s;
    }
    return {};
}

FigureTable figureTable(const RequestStatistics& figures, StatisticsChart chart) {
    FigureTable table;
    if (chart == StatisticsChart::Promise) {
        table.headings = {heading(chart), u"24小时内联系"_s, u"已有结果"_s, u"比例（%）"_s};
        for (const PromiseMonth& month : figures.promise) {
            const std::optional<double> percent = month.percent();
            // A month with nothing judged gets an empty cell, not 0.0, which would read as a
            // broken promise; the row keeps its four cells.
            table.rows.push_back({month.label, QString::number(month.withinDay),
                                  QString::number(month.judged),
                                  percent ? percentText(*percent) : QString()});
            table.slices.push_back(month.slice);
        }
        return table;
    }
    const std::vector<ChartBar>& bars = barsOf(figures, chart);
    // Weeks and months get no share column. The row loop tests the same flag, so headings and
    // cells stay equal in number.
    const bool shares = chart != StatisticsChart::Weeks && chart != StatisticsChart::Months;
    table.headings = {heading(chart), u"申请数"_s};
    if (shares)
        table.headings << u"占比（%）"_s;
    // The funnel's steps are shares of every request; the other bars of their sum.
    qint64 whole = 0;
    for (const ChartBar& bar : bars)
        whole += bar.count;
    // A request in a later step is counted in the earlier ones too, so the sum would be too large
    // a base. With a total of 10 and bars of 10, 6, 3, 1 and 0, the second step is 60.0, not 30.0.
    if (chart == StatisticsChart::States)
        whole = figures.total;
    for (const ChartBar& bar : bars) {
        QStringList row{bar.label, QString::number(bar.count)};
        if (shares)
            row << (whole > 0 ? percentText(100.0 * double(bar.count) / double(whole)) : QString());
        table.rows.push_back(row);
        // Pushed once per row, so slices[i] holds the requests behind rows[i].
        table.slices.push_back(bar.slice);
    }
    return table;
}

QString figuresNote(const RequestStatistics& figures) {
    QString note = u"共 %1 份申请"_s.arg(figures.total);
    QStringList left;
    if (figures.undated > 0)
        left << u"无日期 %1 份"_s.arg(figures.undated);
    if (figures.outsideSpan > 0)
        left << u"不在所示月份内 %1 份"_s.arg(figures.outsideSpan);
    // Zero counts add no part; with both at zero the note ends after the total.
    if (!left.isEmpty())
        note += u"；按时间的图表未计入"_s + left.join(u"，"_s);
    return note;
}

std::vector<QStringList> figureSheet(const RequestStatistics& figures) {
    std::vector<QStringList> rows{{figuresNote(figures)}, {}};
    // A chart without bars still gets its title and headings.
    for (const StatisticsChart chart : statisticsCharts) {
        const FigureTable table = figureTable(figures, chart);
        rows.push_back({chartTitle(chart)});
        rows.push_back(table.headings);
        rows.insert(rows.end(), table.rows.begin(), table.rows.end());
        rows.emplace_back();
    }
    return rows;
}

QString figureSheetName() {
    return u"统计"_s;
}
