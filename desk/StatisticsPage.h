#pragma once

#include "desk/DeskPage.h"
#include "maker/statistics/StatisticsRun.h"
#include "maker/statistics/StatisticsTables.h"

#include <QTimeZone>

class Clock;
class FigureTableModel;
class MessageBoxes;
class QChartView;
class QLabel;
class QListView;
class QPushButton;
class QTabWidget;
class QTableView;
class RequestsPage;

// Where the statistics page reads; tests give their own.
struct StatisticsPageEnvironment {
    MessageBoxes* messageBoxes; // not owned
    QString archivePath;
    QTimeZone zone = QTimeZone::systemTimeZone(); // the weeks' and months' zone
    const Clock* clock = nullptr;                 // the system's when null
};

// 统计: the requests the requests page shows, as charts — per week and month, by model, province,
// purpose and kind of company, the states as a funnel, the 24-hour promise. A list picks the
// chart; beside it a table of its figures, which a screen reader reads and the keyboard walks.
// A click on a bar or a point, or Enter on a row of the table, shows those requests on the
// requests page. The counts run off the window's thread whenever the filter changes while the
// page is shown, or when it is shown; a newer filter supersedes the count running.
// 复制图表 puts the chart on the clipboard, 保存为图片 writes it as PNG, both at twice the
// screen's scale at least.
class StatisticsPage final : public DeskPage {
    Q_OBJECT

public:
    explicit StatisticsPage(const StatisticsPageEnvironment& environment,
                            QWidget* parent = nullptr);
    ~StatisticsPage() override;

    QString title() const override;
    bool mayClose() override { return true; }

    // The requests page's filter: what the charts count.
    void setFilter(const RequestFilter& filter);
    void showChart(StatisticsChart chart);
    StatisticsChart currentChart() const { return m_chart; }
    const RequestStatistics& figures() const { return m_figures; }
    bool isCounting() const { return m_run.isRunning(); }
    // The chart as a picture at `scale` times its size on screen (at least the screen's own).
    QImage chartImage(qreal scale = 2) const;
    // Writes chartImage() as PNG; empty when written, else what went wrong, in Chinese.
    QString saveImage(const QString& path) const;
    void copyChart() const;
    QChartView* chartView() const { return m_view; }
    QTableView* figureView() const { return m_figureView; }

Q_SIGNALS:
    // The requests behind a bar, a point or a row of the table were asked for.
    void sliceChosen(const RequestSlice& slice);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void count();
    void counted(const RequestStatistics& figures, const QString& problem);
    void drawChart();
    void choose(int row);
    void askImageFile();

    StatisticsPageEnvironment m_environment;
    StatisticsRun m_run;
    RequestFilter m_filter;
    RequestStatistics m_figures;
    StatisticsChart m_chart = StatisticsChart::Months;
    QListView* m_charts;
    QChartView* m_view;
    FigureTableModel* m_figureModel;
    QTableView* m_figureView;
    QLabel* m_note;
    QPushButton* m_showRows;
    QPushButton* m_copy;
    QPushButton* m_save;
};

// The requests page and the statistics in step: the page's filter counted, a chart's choice
// shown on the requests page, which `pages` then shows.
void followRequestsPage(StatisticsPage& statistics, RequestsPage& requests, QTabWidget& pages);
