#include "maker/statistics/StatisticsTables.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// What each chart is called, what its first column heads, and where its bars are (none for the
// promise's months, which are not bars).
struct ChartShape {
    StatisticsChart chart;
    const char16_t* title;
    const char16_t* heading;
    std::vector<ChartBar> RequestStatistics::*bars;
};
constexpr std::array<ChartShape, statisticsCharts.size()> chartShapes{{
    {StatisticsChart::Weeks, u"每周申请数", u"周（自周一）", &RequestStatistics::weeks},
    {StatisticsChart::Months, u"每月申请数", u"月份", &RequestStatistics::months},
    {StatisticsChart::Models, u"按型号", u"型号", &RequestStatistics::models},
    {StatisticsChart::Provinces, u"按省份", u"省份", &RequestStatistics::provinces},
    {StatisticsChart::Purposes, u"按用途", u"用途", &RequestStatistics::purposes},
    {StatisticsChart::CompanyKinds, u"按企业性质", u"企业性质", &RequestStatistics::companyKinds},
    {StatisticsChart::States, u"状态漏斗", u"状态", &RequestStatistics::states},
    {StatisticsChart::Promise, u"24小时内联系的比例", u"月份", nullptr},
    {StatisticsChart::ContactTimes, u"首次联系用时", u"首次联系用时",
     &RequestStatistics::contactTimes},
}};

constexpr const ChartShape& shapeOf(StatisticsChart chart) {
    return chartShapes.at(size_t(chart));
}
static_assert([] {
    for (size_t i = 0; i < chartShapes.size(); ++i)
        if (chartShapes[i].chart != statisticsCharts[i] || size_t(statisticsCharts[i]) != i)
            return false;
    return true;
}());

QString percentText(double percent) {
    return QString::number(percent, 'f', 1);
}

} // namespace

QString chartTitle(StatisticsChart chart) {
    return QString::fromUtf16(shapeOf(chart).title);
}

FigureTable figureTable(const RequestStatistics& figures, StatisticsChart chart) {
    FigureTable table;
    if (chart == StatisticsChart::Promise) {
        table.headings = {QString::fromUtf16(shapeOf(chart).heading), u"24小时内联系"_s,
                          u"已有结果"_s, u"比例（%）"_s};
        for (const PromiseMonth& month : figures.promise) {
            const std::optional<double> percent = month.percent();
            table.rows.push_back({month.label, QString::number(month.withinDay),
                                  QString::number(month.judged),
                                  percent ? percentText(*percent) : QString()});
            table.slices.push_back(month.slice);
        }
        return table;
    }
    const std::vector<ChartBar>& bars = figures.*shapeOf(chart).bars;
    const bool shares = chart != StatisticsChart::Weeks && chart != StatisticsChart::Months;
    table.headings = {QString::fromUtf16(shapeOf(chart).heading), u"申请数"_s};
    if (shares)
        table.headings << u"占比（%）"_s;
    // The funnel's steps are shares of every request; the other bars of their sum.
    qint64 whole = 0;
    for (const ChartBar& bar : bars)
        whole += bar.count;
    if (chart == StatisticsChart::States)
        whole = figures.total;
    for (const ChartBar& bar : bars) {
        QStringList row{bar.label, QString::number(bar.count)};
        if (shares)
            row << (whole > 0 ? percentText(100.0 * double(bar.count) / double(whole)) : QString());
        table.rows.push_back(row);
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
    if (!left.isEmpty())
        note += u"；按时间的图表未计入"_s + left.join(u"，"_s);
    return note;
}

std::vector<QStringList> figureSheet(const RequestStatistics& figures) {
    std::vector<QStringList> rows{{figuresNote(figures)}, {}};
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
