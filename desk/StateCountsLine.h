#pragma once

#include "maker/archive/RequestStates.h"

#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QPushButton;

// One line of how many requests stand in each state, and how many wait past the 24-hour promise:
// “全部 120 · 新申请 12 · 已联系 30 · … · 超过24小时未联系 3”. Each part is a flat button, reached
// by Tab, that narrows the table to it; the part chosen shows pressed.
class StateCountsLine final : public QWidget {
    Q_OBJECT

public:
    explicit StateCountsLine(QWidget* parent = nullptr);

    // The counts as RequestArchive::stateCounts gives them (a state left out has none).
    void setCounts(const std::vector<std::pair<RequestState, qint64>>& counts, qint64 overdue);
    // Shows which part narrows the table now: a state, or none (every state).
    void setChosen(std::optional<RequestState> state, bool overdue);

    QPushButton* allButton() const { return m_all; }
    QPushButton* stateButton(RequestState state) const;
    QPushButton* overdueButton() const { return m_overdue; }

Q_SIGNALS:
    // A part clicked: a state, or every state (nullopt); `overdue` for the overdue part.
    void chosen(std::optional<RequestState> state, bool overdue);

private:
    QPushButton* m_all;
    std::vector<QPushButton*> m_states; // in requestStates' order
    QPushButton* m_overdue;
};
