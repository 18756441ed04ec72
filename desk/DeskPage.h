#pragma once

#include <QWidget>

// A page of the desk's window. The window asks every page before it closes.
class DeskPage : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // The page's tab text, with its mnemonic.
    virtual QString title() const = 0;
    // Whether the window may close now: the page may ask about unsaved work, or refuse while
    // work that cannot be interrupted runs.
    virtual bool mayClose() = 0;

Q_SIGNALS:
    // The page's windowTitle() (what the window's title shows of it: its folder, its file …) or
    // its isWindowModified() (it holds unsaved changes) changed.
    void captionChanged();
};
