#pragma once

#include "desk/DeskPage.h"

#include <functional>

// A tab of the desk whose page is built the first time it is shown (or asked for): the window's
// first paint waits for none of its widgets, nor for what they start (Qt Charts, a folder's
// reading). Until then the tab shows the page's title, and its letter leads to it; once built,
// the page's caption and unsaved changes are the tab's, and the window asks it before closing.
class LazyPage final : public DeskPage {
    Q_OBJECT

public:
    using Make = std::function<DeskPage*(QWidget* parent)>;

    LazyPage(const QString& title, Make make, QWidget* parent = nullptr);

    QString title() const override { return m_title; }
    bool mayClose() override { return !m_page || m_page->mayClose(); }

    // The page, built now if it was not.
    DeskPage* page();
    bool isBuilt() const { return m_page != nullptr; }

Q_SIGNALS:
    // The page was built (once).
    void built(DeskPage* page);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_title;
    Make m_make;
    DeskPage* m_page = nullptr;
};
