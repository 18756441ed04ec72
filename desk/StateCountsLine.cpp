/*
 * Lays out a row of flat buttons for the whole, the states and the overdue, and keeps their texts
 * and pressed marks. The owner feeds it through setCounts and setChosen; a click only sends chosen
 * with what the button stands for. A checkable button flips its own mark when clicked, so
 * setChosen has to follow a click for the marks to match the filter again.
 */
#include "desk/StateCountsLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QPushButton* partButton(const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCheckable(true);
    // Auto-exclusion stays off because setChosen decides which button is pressed.
    button->setAutoExclusive(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void showPart(QPushButton* button, const QString& what, qint64 count) {
    const QString text = u"%1 %2"_s.arg(what).arg(count);
    button->setText(text);
    // The count is in the name, so that a screen reader says it; what a press does, beside it.
    button->setAccessibleName(text);
    button->setAccessibleDescription(u"只显示这些申请"_s);
}

} // namespace

StateCountsLine::StateCountsLine(QWidget* parent)
    : QWidget(parent), m_all(partButton(u"countAll"_s, this)),
      m_overdue(partButton(u"countOverdue"_s, this)) {
    setObjectName(u"stateCounts"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_all);
    connect(m_all, &QPushButton::clicked, this, [this] { Q_EMIT chosen(std::nullopt, false); });
    for (const RequestState state : requestStates) {
        auto* button = partButton(u"count%1"_s.arg(int(state)), this);
        m_states.push_back(button);
        layout->addWidget(new QLabel(u"·"_s, this));
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [this, state] { Q_EMIT chosen(state, false); });
    }
    layout->addWidget(new QLabel(u"·"_s, this));
    layout->addWidget(m_overdue);
    // Red as the overdue rows are: the count one answers first.
    m_overdue->setStyleSheet(u"color: rgb(150, 20, 10);"_s);
    connect(m_overdue, &QPushButton::clicked, this, [this] { Q_EMIT chosen(std::nullopt, true); });
    layout->addStretch(1);
    // Both calls index m_states by the places in requestStates, so they come after the loop that
    // fills it.
    setCounts({}, 0);
    setChosen(std::nullopt, false);
}

void StateCountsLine::setCounts(const std::vector<std::pair<RequestState, qint64>>& counts,
                                qint64 overdue) {
    qint64 all = 0;
    // Pairs are matched by state, not by place: a state without a pair shows 0, and the last of
    // two pairs for one state wins. Counts of 12 and 30 with the rest missing make a total of 42.
    for (std::size_t i = 0; i < requestStates.size(); ++i) {
        qint64 count = 0;
        for (const auto& [state, n] : counts) {
            if (state == requestStates[i])
                count = n;
        }
        all += count;
        showPart(m_states[i], stateText(requestStates[i]), count);
    }
    showPart(m_all, u"全部"_s, all);
    showPart(m_overdue, u"超过24小时未联系"_s, overdue);
}

void StateCountsLine::setChosen(std::optional<RequestState> state, bool overdue) {
    // Overdue outweighs a state: when it is true, the state is ignored and just that part is
    // pressed.
    m_all->setChecked(!state && !overdue);
    for (std::size_t i = 0; i < requestStates.size(); ++i)
        m_states[i]->setChecked(!overdue && state == requestStates[i]);
    m_overdue->setChecked(overdue);
}

// Null for a state that requestStates does not hold.
QPushButton* StateCountsLine::stateButton(RequestState state) const {
    for (std::size_t i = 0; i < requestStates.size(); ++i) {
        if (requestStates[i] == state)
            return m_states[i];
    }
    return nullptr;
}
