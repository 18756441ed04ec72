#pragma once

#include <QObject>

class DeskWindow;
class QSystemTrayIcon;
class RequestsPage;
struct NewRequestsNotice;

// The desk in the system tray: its notices of new requests, even with the window minimised or
// hidden, and a menu (打开, 收取新申请, 退出). Where the desktop has no tray, nothing is shown:
// the requests page's status line says the notices, and closing the window quits.
class DeskTray final : public QObject {
    Q_OBJECT

public:
    DeskTray(DeskWindow& window, RequestsPage& requests);

    bool isShown() const { return m_icon != nullptr; }
    void showNotice(const NewRequestsNotice& notice);

private:
    void openWindow();
    void applySettings();

    DeskWindow& m_window;
    RequestsPage& m_requests;
    QSystemTrayIcon* m_icon = nullptr;
    bool m_toldOfTray = false; // the first hide says where the desk went
};
