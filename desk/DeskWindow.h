#pragma once

#include "ui/QtMessageBoxes.h"

#include <QList>
#include <QWidget>

class DeskPage;
class QTabWidget;

// The maker's desk: one window, one tab per page.
class DeskWindow final : public QWidget {
    Q_OBJECT

public:
    explicit DeskWindow(QWidget* parent = nullptr);

    // 样品申请管理: the window's title and that of every box the desk shows.
    static QString applicationTitle();
    // The desk's message boxes: centred on this window, under its title.
    MessageBoxes& messageBoxes() { return m_messageBoxes; }

    // Adds a page as the tab at `index` (at the end when -1); the window owns it.
    void insertPage(int index, DeskPage* page);
    QTabWidget* tabs() const { return m_tabs; }

    // Closing the window then hides it (keptInTray); for a desk with a tray icon only, which
    // brings it back.
    void setKeepsInTray(bool keep) { m_keepsInTray = keep; }
    // Closes the window for good, as its close does without the tray: false when a page kept it
    // open.
    bool quitDesk();

Q_SIGNALS:
    void keptInTray();
    // The window was closed and not kept in the tray: the desk ends.
    void closedForGood();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showCaption(DeskPage* page);

    QTabWidget* m_tabs;
    QList<DeskPage*> m_pages;
    QtMessageBoxes m_messageBoxes;
    bool m_keepsInTray = false;
    bool m_quitting = false;
};
