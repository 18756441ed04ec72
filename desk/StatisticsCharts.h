#pragma once

#include "maker/statistics/StatisticsTables.h"

#include <functional>

class QChart;

// A chart of the 统计 page drawn by Qt Charts: bars sorted as the figures are, a line over the
// weeks and the promise's months. Each bar or point is a row of the chart's figureTable: a click
// on one calls `chosen` with its row. The numbers show on the bars, and on hover in a tooltip.
// Texts from the archive (a model, a province) are drawn as plain text, bounded.
QChart* makeStatisticsChart(StatisticsChart chart, const RequestStatistics& figures,
                            const std::function<void(int row)>& chosen);

// Where a row's bar or point stands in the chart's scene: for a test to click it. Null when the
// row has none (a month nobody was judged in).
std::optional<QPointF> rowPosition(QChart* chart, StatisticsChart kind, int row);
