#pragma once

#include <QList>
#include <QWidget>

class DeskPage;
class QTabWidget;

// The maker's desk: one window, one tab per page.
class DeskWindow final : public QWidget {
    Q_OBJECT

public:
    explicit DeskWindow(QWidget* parent = nullptr);

    // Adds a page as the tab at `index` (at the end when -1); the window owns it.
    void insertPage(int index, DeskPage* page);
    QTabWidget* tabs() const { return m_tabs; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showCaption(DeskPage* page);

    QTabWidget* m_tabs;
    QList<DeskPage*> m_pages;
};
