#pragma once

#include "maker/archive/RequestFilter.h"

#include <QWidget>

class QLabel;
class QPushButton;

// Above the requests table: what a chart of the 统计 page chose (“图表所选：型号：NV-100”), which
// narrows the table besides its filters, with a button that drops it. Hidden while none is chosen.
class ChartSliceBar final : public QWidget {
    Q_OBJECT

public:
    explicit ChartSliceBar(QWidget* parent = nullptr);

    void show(const RequestSlice& slice);
    QPushButton* clearButton() const { return m_clear; }

Q_SIGNALS:
    // The maker dropped the chart's choice.
    void cleared();

private:
    QLabel* m_text;
    QPushButton* m_clear;
};
