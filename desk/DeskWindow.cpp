/*
 * Holds the desk's pages as tabs and decides what closing the window means. Pages report changes
 * through captionChanged, from which the window takes its title (the current page's) and its
 * modified mark (set when one or more pages have changes). closeEvent() either hides the window or
 * asks the pages in turn, and quitDesk() forces the second way.
 */
#include "desk/DeskWindow.h"

#include "desk/DeskPage.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString DeskWindow::applicationTitle() {
    return u"样品申请管理"_s;
}

DeskWindow::DeskWindow(QWidget* parent)
    : QWidget(parent), m_tabs(new QTabWidget(this)), m_messageBoxes(applicationTitle()) {
    m_messageBoxes.setWindow(this);
    setObjectName(u"deskWindow"_s);
    setWindowTitle(applicationTitle() + u"[*]"_s);
    m_tabs->setObjectName(u"pages"_s);
    m_tabs->setAccessibleName(u"页面"_s);
    m_tabs->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_tabs);
    // With no tab left the index is -1 and the cast gives null, so the title stays as it was.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (auto* page = qobject_cast<DeskPage*>(m_tabs->widget(index)))
            showCaption(page);
    });
}

void DeskWindow::insertPage(int index, DeskPage* page) {
    m_pages.append(page);
    m_tabs->insertTab(index, page, page->title());
    connect(page, &DeskPage::captionChanged, this, [this, page] {
        if (m_tabs->currentWidget() == page)
            showCaption(page);
    });
    // Runs for pages behind other tabs too, unlike the caption above: the "[*]" in the title must
    // show unsaved changes wherever they are.
    connect(page, &DeskPage::captionChanged, this, [this] {
        bool modified = false;
        for (const DeskPage* each : std::as_const(m_pages))
            modified = modified || each->isWindowModified();
        setWindowModified(modified);
    });
}

void DeskWindow::showCaption(DeskPage* page) {
    const QString caption = page->windowTitle();
    setWindowTitle(caption.isEmpty() ? applicationTitle() + u"[*]"_s
                                     : caption + u"[*] — "_s + applicationTitle());
}

bool DeskWindow::quitDesk() {
    // The flag makes closeEvent() pass over the tray. It is reset afterwards, so that if a page
    // refuses, the next ordinary close hides the window again.
    m_quitting = true;
    const bool closed = close();
    m_quitting = false;
    return closed;
}

void DeskWindow::closeEvent(QCloseEvent* event) {
    // In the tray the pages go on (a reading, a check); nothing is asked, nothing lost.
    if (m_keepsInTray && !m_quitting) {
        event->ignore();
        hide();
        Q_EMIT keptInTray();
        return;
    }
    for (DeskPage* page : std::as_const(m_pages)) {
        if (!page->mayClose()) {
            m_tabs->setCurrentWidget(page);
            event->ignore();
            return;
        }
    }
    event->accept();
    Q_EMIT closedForGood();
}
