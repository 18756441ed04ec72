#pragma once

#include "ui/MessageBoxes.h"

#include <QPointer>
#include <QWidget>

// Message boxes as the user sees them: modal, one text, an OK button (Yes and No for a question),
// under the title of the program that shows them.
class QtMessageBoxes final : public MessageBoxes {
public:
    explicit QtMessageBoxes(const QString& title) : m_title(title) {}

    // Boxes are centred on `window` once it is set; before that, on the screen.
    void setWindow(QWidget* window) { m_window = window; }

    void information(const QString& text) override;
    void error(const QString& text) override;
    bool question(const QString& text) override;

private:
    QString m_title;
    QPointer<QWidget> m_window;
};
