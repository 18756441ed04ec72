#pragma once

#include "maker/statistics/RequestStatistics.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The charts of the 统计 page, in the order it lists them.
enum class StatisticsChart {
    Weeks,
    Months,
    Models,
    Provinces,
    Purposes,
    CompanyKinds,
    States,
    Promise,
    ContactTimes,
};
inline constexpr std::array<StatisticsChart, 9> statisticsCharts{
    StatisticsChart::Weeks,     StatisticsChart::Months,   StatisticsChart::Models,
    StatisticsChart::Provinces, StatisticsChart::Purposes, StatisticsChart::CompanyKinds,
    StatisticsChart::States,    StatisticsChart::Promise,  StatisticsChart::ContactTimes};

// "每月申请数", "按省份" …
QString chartTitle(StatisticsChart chart);

// A chart's figures as a table: what a screen reader reads beside the chart, and what the
// workbook's second sheet holds. A row per bar or point, in the chart's order, each with the
// requests behind it. Cells are plain texts; a count or a share is a plain number. A value from
// the archive stands as it is held: whoever shows it bounds it.
struct FigureTable {
    QStringList headings;
    std::vector<QStringList> rows;
    std::vector<RequestSlice> slices;
};
FigureTable figureTable(const RequestStatistics& figures, StatisticsChart chart);

// What the counts leave out, for the maker: "共 1234 份申请；无日期 3 份，不在所示月份内 20 份".
QString figuresNote(const RequestStatistics& figures);

// Every chart's table, one after another, each under its title and followed by an empty row,
// the note first: the rows of a sheet.
std::vector<QStringList> figureSheet(const RequestStatistics& figures);
// The sheet's name in a workbook.
QString figureSheetName();
