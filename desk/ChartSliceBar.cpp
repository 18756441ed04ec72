/*
 * Shows which part of a chart narrows the table. A press on the button only emits cleared(); the
 * bar stays as it is until show() is called with an empty slice.
 */
#include "desk/ChartSliceBar.h"

#include "settings/OutsideText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

ChartSliceBar::ChartSliceBar(QWidget* parent)
    : QWidget(parent), m_text(new QLabel(this)),
      m_clear(new QPushButton(u"清除图表所选(&Q)"_s, this)) {
    setObjectName(u"chartSlice"_s);
    m_text->setObjectName(u"chartSliceText"_s);
    // Without the fixed format, QLabel guesses it and would render a value such as <b>x</b> as
    // markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAccessibleName(u"图表所选"_s);
    m_clear->setObjectName(u"clearChartSlice"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    layout->addWidget(m_clear);
    connect(m_clear, &QPushButton::clicked, this, &ChartSliceBar::cleared);
    setVisible(false);
}

void ChartSliceBar::show(const RequestSlice& slice) {
    // The part's text holds a value from the archive (a model, a province).
    m_text->setText(u"图表所选："_s + shownLine(slice.text, 80));
    setVisible(!slice.isEmpty());
}
