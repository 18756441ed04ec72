#pragma once

#include "form/MessageBoxes.h"

#include <QPointer>
#include <QWidget>

// Message boxes as the user sees them: modal, one text, an OK button.
class QtMessageBoxes final : public MessageBoxes {
public:
    // Boxes are centred on `window` once it is set; before that, on the screen.
    void setWindow(QWidget* window) { m_window = window; }

    void information(const QString& text) override;
    void error(const QString& text) override;

private:
    QPointer<QWidget> m_window;
};
