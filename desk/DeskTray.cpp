#include "desk/DeskTray.h"

#include "desk/DeskSettings.h"
#include "desk/DeskWindow.h"
#include "desk/RequestsPage.h"
#include "maker/collect/NewRequestsNotice.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>

#include <utility>

using namespace Qt::StringLiterals;

DeskTray::DeskTray(DeskWindow& window, RequestsPage& requests)
    : QObject(&window), m_window(window), m_requests(requests) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon = new QSystemTrayIcon(QApplication::windowIcon(), this);
        m_icon->setToolTip(DeskWindow::applicationTitle());
        // The menu belongs to no widget: the tray owns it through this object.
        auto* menu = new QMenu;
        connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
        menu->addAction(u"打开(&O)"_s, this, &DeskTray::openWindow);
        menu->addAction(u"收取新申请(&F)"_s, &m_requests, &RequestsPage::fetchNewRequests);
        menu->addSeparator();
        menu->addAction(u"退出(&X)"_s, this, [this] {
            // A page with something to ask (unsaved changes) asks in the window.
            m_window.show();
            m_window.quitDesk();
        });
        m_icon->setContextMenu(menu);
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger ||
                        reason == QSystemTrayIcon::DoubleClick)
                        openWindow();
                });
        connect(m_icon, &QSystemTrayIcon::messageClicked, this, [this] {
            openWindow();
            m_window.tabs()->setCurrentWidget(&m_requests);
        });
        m_icon->show();
        // A dialog closed while the window is in the tray (a password asked from its menu) would
        // otherwise end the desk: it ends when its window closes for good, or from the menu.
        QApplication::setQuitOnLastWindowClosed(false);
        connect(&m_window, &DeskWindow::closedForGood, qApp, &QCoreApplication::quit,
                Qt::QueuedConnection);
    }
    m_requests.setTrayNotices(isShown());
    connect(&m_requests, &RequestsPage::newRequestsArrived, this, &DeskTray::showNotice);
    connect(&m_requests, &RequestsPage::deskSettingsChanged, this, &DeskTray::applySettings);
    connect(&m_window, &DeskWindow::keptInTray, this, [this] {
        if (!m_icon || std::exchange(m_toldOfTray, true))
            return;
        m_icon->showMessage(
            DeskWindow::applicationTitle(),
            u"桌面仍在系统托盘中运行，照常收取新申请。右键单击这里的图标可以打开或退出。"_s);
    });
    applySettings();
}

void DeskTray::showNotice(const NewRequestsNotice& notice) {
    if (m_icon)
        m_icon->showMessage(notice.title, notice.message);
}

void DeskTray::openWindow() {
    if (m_window.isMinimized())
        m_window.showNormal();
    else
        m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

void DeskTray::applySettings() {
    // Without a tray a hidden window could not come back.
    m_window.setKeepsInTray(m_icon && DeskSettings::keepsInTray());
}
