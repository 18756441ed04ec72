/*
 * Turns the figures into a FigureTable and draws it as a line or as bars, depending on the kind.
 * Clicks and hovers are translated from a bar's index or a point's x back to a row of that table,
 * which is what the callback and the tooltip work with. rowPosition goes the other way, from a row
 * to a place in the chart. Both directions rely on horizontal and line giving the same answer for
 * a kind, so a change in drawing order has to be made in both.
 */
#include "desk/StatisticsCharts.h"

#include "settings/OutsideText.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCursor>
#include <QDateTimeAxis>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QSet>
#include <QToolTip>
#include <QValueAxis>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Qt Charts draws its labels as rich text: a value from the archive is bounded, its controls
// made visible, and then escaped, so that it shows as it is and never loads what it names.
QString drawnLabel(const QString& label) {
    // Bounding comes before escaping, so that the 24 limits the text itself and no escape sequence
    // is cut in two.
    return shownLine(label, 24).toHtmlEscaped();
}

// The categories of an axis must differ: two values bounded to the same text are told apart.
QStringList distinct(const QStringList& labels) {
    QStringList unique;
    QSet<QString> seen;
    for (QString label : labels) {
        const QString base = label;
        // Three labels "A" become "A", "A (2)" and "A (3)". The loop also steps over a suffix
        // already taken: after "A (2)" and "A", another "A" becomes "A (3)".
        for (int n = 2; seen.contains(label); ++n)
            label = base + u" (%1)"_s.arg(n);
        seen.insert(label);
        unique << label;
    }
    return unique;
}

void showNumber(const FigureTable& table, int row) {
    // A row outside the table shows nothing. The first cell is the tooltip's heading line, so a
    // row needs at least one cell; cells that are empty or have no heading are left out.
    if (row < 0 || size_t(row) >= table.rows.size())
        return;
    const QStringList& cells = table.rows.at(size_t(row));
    QStringList parts;
    for (qsizetype i = 1; i < cells.size() && i < table.headings.size(); ++i)
        if (!cells.at(i).isEmpty())
            parts << table.headings.at(i) + u"："_s + cells.at(i);
    QToolTip::showText(QCursor::pos(), toolTipText(cells.first() + u"\n"_s + parts.join(u'\n')));
}

QValueAxis* countAxis(qreal most, const QString& format = u"%d"_s) {
    auto* axis = new QValueAxis;
    axis->setLabelFormat(format);
    // A tenth of headroom leaves space for the labels beyond the bars' ends: a highest count of 50
    // asks for 0 to 55, which applyNiceNumbers then rounds. The minimum of 1 keeps the range from
    // collapsing when the counts are all zero.
    axis->setRange(0, qMax<qreal>(1, most * 1.1));
    axis->applyNiceNumbers();
    return axis;
}

bool horizontal(StatisticsChart chart) {
    return chart == StatisticsChart::Models || chart == StatisticsChart::Provinces ||
           chart == StatisticsChart::Purposes || chart == StatisticsChart::CompanyKinds ||
           chart == StatisticsChart::States;
}

bool line(StatisticsChart chart) {
    return chart == StatisticsChart::Weeks || chart == StatisticsChart::Promise;
}

QChart* barChart(StatisticsChart kind, const FigureTable& table,
                 const std::function<void(int)>& chosen) {
    auto* chart = new QChart;
    const bool across = horizontal(kind);
    const int rows = int(table.rows.size());
    // Across, the first bar stands at the top: Qt Charts puts the first category at the bottom.
    const auto rowOf = [across, rows](int index) {
        // With five rows, bar 0 at the bottom is row 4 and bar 4 at the top is row 0. The flip is
        // its own inverse, so the same sum serves for filling the set and for reading a click.
        return across ? rows - 1 - index : index;
    };
    auto* set = new QBarSet(chartTitle(kind));
    QStringList labels;
    qreal most = 0;
    for (int index = 0; index < rows; ++index) {
        const QStringList& cells = table.rows.at(size_t(rowOf(index)));
        const qreal count = cells.at(1).toDouble();
        *set << count;
        most = qMax(most, count);
        labels << drawnLabel(cells.first());
    }
    QAbstractBarSeries* series =
        across ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries) : new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    categories->append(distinct(labels));
    auto* counts = countAxis(most);
    chart->addAxis(categories, across ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(counts, across ? Qt::AlignBottom : Qt::AlignLeft);
    // An axis can be attached only when the series and the axis are both in the chart already,
    // hence the order of these calls.
    series->attachAxis(categories);
    series->attachAxis(counts);
    QObject::connect(set, &QBarSet::clicked, chart,
                     [chosen, rowOf](int index) { chosen(rowOf(index)); });
    // The slot keeps its own copy of the table, because the caller's is a local that is gone
    // before the first hover. With the chart as context, the connection ends when the chart does.
    QObject::connect(set, &QBarSet::hovered, chart, [table, rowOf](bool on, int index) {
        if (on)
            showNumber(table, rowOf(index));
        else
            QToolTip::hideText();
    });
    return chart;
}

// The weeks over a time axis; the promise's months as a share in percent over their names.
QChart* lineChart(StatisticsChart kind, const RequestStatistics& figures, const FigureTable& table,
                  const std::function<void(int)>& chosen) {
    auto* chart = new QChart;
    auto* series = new QLineSeries;
    series->setName(chartTitle(kind));
    series->setPointsVisible(true);
    series->setPointLabelsVisible(kind == StatisticsChart::Promise);
    series->setPointLabelsFormat(u"@yPoint%"_s);
    series->setPointLabelsClipping(false);
    qreal most = 0;
    // x is the row's number, not the number of points so far. If the middle one of three months
    // has no percentage, the points stand at 0 and 2, and the line joins them across the gap.
    for (size_t row = 0; row < table.rows.size(); ++row) {
        if (kind == StatisticsChart::Weeks) {
            const qreal count = qreal(figures.weeks.at(row).count);
            series->append(qreal(row), count);
            most = qMax(most, count);
        } else if (const std::optional<double> percent = figures.promise.at(row).percent()) {
            // Rounded to one decimal for the point's label: 66.666 becomes 66.7.
            series->append(qreal(row), std::round(*percent * 10) / 10);
        }
    }
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    QStringList labels;
    for (const QStringList& cells : table.rows)
        labels << cells.first();
    categories->append(labels);
    if (kind == StatisticsChart::Weeks) {
        // Every fourth week's Monday is named: fifty-three names do not fit.
        categories->setLabelsAngle(-60);
        // Up to 16 names all stay. Beyond that, a hidden name becomes as many zero-width spaces as
        // its index, since categories must differ even when they look blank; of 53 weeks, rows 0,
        // 4 and so on to 52 keep their names, 14 in all.
        if (labels.size() > 16)
            for (qsizetype i = 0; i < labels.size(); ++i)
                if (i % 4 != 0)
                    categories->replace(labels.at(i), QString(i, QChar(0x200B)));
    }
    chart->addAxis(categories, Qt::AlignBottom);
    QValueAxis* values = kind == StatisticsChart::Weeks ? countAxis(most) : new QValueAxis;
    if (kind == StatisticsChart::Promise) {
        values->setRange(0, 100);
        values->setLabelFormat(u"%d%"_s);
    }
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(categories);
    series->attachAxis(values);
    const int rows = int(table.rows.size());
    // A click may land on the line between two points, so x goes to the nearest row: 2.4 gives 2
    // and 2.6 gives 3. The inner qMax keeps the bounds in order when the table has no rows.
    const auto rowAt = [rows](const QPointF& point) {
        return qBound(0, int(std::lround(point.x())), qMax(0, rows - 1));
    };
    QObject::connect(series, &QLineSeries::clicked, chart,
                     [chosen, rowAt](const QPointF& point) { chosen(rowAt(point)); });
    QObject::connect(series, &QLineSeries::hovered, chart,
                     [table, rowAt](const QPointF& point, bool on) {
                         if (on)
                             showNumber(table, rowAt(point));
                         else
                             QToolTip::hideText();
                     });
    return chart;
}

} // namespace

// The chart is returned without a parent, so the caller owns it until a view takes it over. It
// keeps a copy of `chosen`, and what that captures must outlive the chart.
QChart* makeStatisticsChart(StatisticsChart kind, const RequestStatistics& figures,
                            const std::function<void(int row)>& chosen) {
    const FigureTable table = figureTable(figures, kind);
    QChart* chart =
        line(kind) ? lineChart(kind, figures, table, chosen) : barChart(kind, table, chosen);
    chart->setTitle(chartTitle(kind));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

// `kind` must be the one the chart was made with, because the casts below trust it to tell the
// type of the series.
std::optional<QPointF> rowPosition(QChart* chart, StatisticsChart kind, int row) {
    if (!chart || chart->series().isEmpty())
        return std::nullopt;
    QAbstractSeries* series = chart->series().first();
    if (line(kind)) {
        const auto* points = static_cast<QLineSeries*>(series);
        // Points are searched by x because a row without a percentage has no point: row 2 may be
        // the second point in the list.
        for (const QPointF& point : points->points())
            if (int(std::lround(point.x())) == row)
                return chart->mapToPosition(point, series);
        return std::nullopt;
    }
    const auto* bars = static_cast<QAbstractBarSeries*>(series);
    const QBarSet* set = bars->barSets().first();
    const int index = horizontal(kind) ? set->count() - 1 - row : row;
    // The flip can push a bad row past either end: of five bars, row -1 becomes index 5 and row 5
    // becomes -1.
    if (index < 0 || index >= set->count())
        return std::nullopt;
    // Halfway along the bar, which is then hit even when it is short.
    const qreal half = set->at(index) / 2;
    return chart->mapToPosition(horizontal(kind) ? QPointF(half, index) : QPointF(index, half),
                                series);
}
