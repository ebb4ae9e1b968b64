#pragma once

#include "platform/Subscription.h"

#include <QObject>

#include <memory>

class DockMenuDelegate;
class QMenu;
class QSystemTrayIcon;
class UpdateManager;

// The dock menu where the desktop has a system tray: an icon whose context menu
// is the dock menu and whose click opens the main window. The menu's update
// line follows the last check. Without a tray nothing is shown.
//
// Main thread only.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(DockMenuDelegate& delegate, UpdateManager& updates, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon with a fresh menu; a later call rebuilds the menu.
    void install();

    bool isShown() const;
    QMenu* menu() const { return m_menu.get(); }

private:
    void rebuildMenu();

    DockMenuDelegate& m_delegate;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_icon = nullptr;
    Subscription m_lastChecked;
    bool m_rebuildScheduled = false;
};
