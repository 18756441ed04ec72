#include "desk/LazyPage.h"

#include <QVBoxLayout>

#include <utility>

LazyPage::LazyPage(const QString& title, Make make, QWidget* parent)
    : DeskPage(parent), m_title(title), m_make(std::move(make)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

DeskPage* LazyPage::page() {
    if (m_page)
        return m_page;
    m_page = std::exchange(m_make, {})(this);
    layout()->addWidget(m_page);
    // Shown with the tab now, not at the next turn of the event loop: a key pressed at once
    // already finds its controls.
    if (isVisible())
        m_page->show();
    const auto follow = [this] {
        setWindowTitle(m_page->windowTitle());
        setWindowModified(m_page->isWindowModified());
        Q_EMIT captionChanged();
    };
    connect(m_page, &DeskPage::captionChanged, this, follow);
    follow();
    Q_EMIT built(m_page);
    return m_page;
}

void LazyPage::showEvent(QShowEvent* event) {
    page();
    DeskPage::showEvent(event);
}
