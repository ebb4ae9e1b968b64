#pragma once

#include "AppServices.h"
#include "DockMenu.h"

#include "platform/Subscription.h"

#include <QObject>

#include <memory>

class AppController;
class ApplicationDBusService;
class DockMenuDelegate;
class TrayIcon;
class UpdateManager;
struct LaunchRequest;
struct UpdateCheckOutcome;

// The application's place on the desktop: it keeps the application running
// when its last window closes, starts the updater and shows what its checks
// find, puts the dock menu into the tray once the main content has announced it
// ("SetupDockMenu"), and answers the desktop's calls: activation brings the main
// window back (restored, raised, or made anew), the desktop actions run the
// dock menu's commands, and quitting saves a meeting in progress first.
//
// Main thread only. Lives as long as the application.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `services` are the ones the controller was made with.
    AppDelegate(AppController& controller, ApplicationDBusService& service, AppServices services,
                UpdateManager& updates, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch set-up; then the window, unless the bus started the program
    // for a call that decides what to show, and the launch's own action.
    void applicationDidFinishLaunching(const LaunchRequest& launch);

    // Brings the main window back: restored when minimised, raised, created when there is none.
    void reopenMainWindow();
    DockMenuDelegate& dockMenuDelegate() { return *m_dockMenuDelegate; }
    TrayIcon& trayIcon() { return *m_trayIcon; }

private:
    bool activateAction(const QString& name);
    void showUpdateOutcome(const UpdateCheckOutcome& outcome);

    AppController& m_controller;
    AppServices m_services;
    ApplicationDBusService& m_service;
    UpdateManager& m_updates;
    std::unique_ptr<DockMenuDelegate> m_dockMenuDelegate;
    std::unique_ptr<TrayIcon> m_trayIcon;
    Subscription m_setupDockMenu;
    bool m_mainContentAnnounced = false;
    QList<DockMenu::Action> m_actionsAwaitingMainContent;
};
