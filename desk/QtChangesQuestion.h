#pragma once

#include "desk/ChangesQuestion.h"

#include <QPointer>
#include <QWidget>

// The question as the maker sees it: a modal box with 保存, 不保存 and 取消.
class QtChangesQuestion final : public ChangesQuestion {
public:
    void setWindow(QWidget* window) { m_window = window; }
    Answer ask(const QString& text) override;

private:
    QPointer<QWidget> m_window;
};
