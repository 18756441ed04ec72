#pragma once

#include "form/MessageBoxes.h"

#include <QPointer>
#include <QWidget>

// Message boxes as the user sees them: modal, one text, an OK button, under the program's title
// (the request window's unless another program names its own).
class QtMessageBoxes final : public MessageBoxes {
public:
    QtMessageBoxes();
    explicit QtMessageBoxes(const QString& title) : m_title(title) {}

    // Boxes are centred on `window` once it is set; before that, on the screen.
    void setWindow(QWidget* window) { m_window = window; }

    void information(const QString& text) override;
    void error(const QString& text) override;

private:
    QString m_title;
    QPointer<QWidget> m_window;
};
