#pragma once

#include "DockMenu.h"

#include <QObject>

#include <functional>

class NotificationCenter;
class QMenu;
class QWidget;
class UpdateManager;

// Builds the dock menu from its table and carries out its commands, whether
// they come from the tray icon's menu or from the desktop's actions.
//
// Main thread only. Must outlive the menus it builds.
class DockMenuDelegate : public QObject {
    Q_OBJECT
public:
    struct Services {
        UpdateManager& updates;
        NotificationCenter& commandBus;
        // Brings the main window to the front, restoring or creating it.
        std::function<void()> showMainWindow;
        // Ends the application once a meeting in progress is saved.
        std::function<void()> quit;
    };

    explicit DockMenuDelegate(Services services, QObject* parent = nullptr);

    // The table as it reads now (this build's version, the last check).
    QList<DockMenu::Item> menuItems() const;
    // A new menu of the current items, owned by `parent`.
    QMenu* makeDockMenu(QWidget* parent = nullptr);

    void perform(DockMenu::Action action);
    void openApp();
    // Asks for a new meeting the way every start command does; the window is
    // shown first, so the meeting is in front of the user.
    void newMeeting();
    void viewAllNotes();
    void checkForUpdates();
    void quitApp();

private:
    Services m_services;
};
