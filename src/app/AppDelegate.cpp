/*
 * Connects desktop entry points to the controller's window and to one shared set of dock menu
 * actions. Launch set-up registers the observer and the bus handlers before it shows a window.
 * Named actions from the bus or the launch then take the same path, where a new meeting may be
 * held back until the main content announces itself.
 */
#include "AppDelegate.h"

#include "AppController.h"
#include "ApplicationDBusService.h"
#include "ApplicationIcon.h"
#include "ApplicationQuit.h"
#include "DockMenuDelegate.h"
#include "LaunchRequest.h"
#include "MainWindow.h"
#include "TrayIcon.h"

#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "ui/shell/UpdateCheckDialog.h"
#include "updates/ReportingUpdater.h"
#include "updates/UpdateManager.h"

#include <QApplication>

AppDelegate::AppDelegate(AppController& controller, ApplicationDBusService& service, AppServices services,
                         UpdateManager& updates, QObject* parent)
    : QObject(parent), m_controller(controller), m_services(std::move(services)), m_service(service),
      m_updates(updates) {
    m_dockMenuDelegate = std::make_unique<DockMenuDelegate>(
        DockMenuDelegate::Services{.updates = m_updates,
                                   .commandBus = m_services.commandBus,
                                   .showMainWindow = [this] { reopenMainWindow(); },
                                   .quit = [this] { ApplicationQuit::request(m_services.session()); }});
    m_trayIcon = std::make_unique<TrayIcon>(*m_dockMenuDelegate, m_updates);
}

AppDelegate::~AppDelegate() {
    // Both callbacks capture this object, and the service is only referenced here, so they are
    // withdrawn before the members go.
    m_setupDockMenu.cancel();
    m_service.setHandlers({});
}

void AppDelegate::applicationDidFinishLaunching(const LaunchRequest& launch) {
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ApplicationIcon::icon());
    if (auto* updater = qobject_cast<ReportingUpdater*>(&m_updates.updaterController()))
        connect(updater, &ReportingUpdater::checkFinished, this, &AppDelegate::showUpdateOutcome);
    // Observed before the window is requested below, so the announcement cannot be missed.
    m_setupDockMenu =
        m_services.commandBus.addObserver(CommandNames::SetupDockMenu, [this](const Notification&) {
            m_mainContentAnnounced = true;
            m_trayIcon->install();
            // The exchange empties the list before the loop runs, so a repeated announcement does
            // not perform the same request twice.
            for (const DockMenu::Action action : std::exchange(m_actionsAwaitingMainContent, {}))
                m_dockMenuDelegate->perform(action);
        });
    m_service.setHandlers({.activate = [this] { reopenMainWindow(); },
                           .activateAction = [this](const QString& name) { return activateAction(name); }});
    if (!launch.startedByBus)
        reopenMainWindow();
    // With a new-meeting launch not started by the bus, the window is requested above, the action
    // is queued while the flag is false, and the announcement performs it.
    if (launch.action)
        activateAction(*launch.action);
}

void AppDelegate::reopenMainWindow() {
    m_controller.showWindow();
}

// False means the name is unknown; true also covers a request that is only queued.
bool AppDelegate::activateAction(const QString& name) {
    const auto action = DockMenu::actionNamed(name);
    if (!action)
        return false;
    // A new meeting needs the main content's command observers, which come a
    // moment after the window; until then the request waits.
    if (*action == DockMenu::Action::newMeeting && !m_mainContentAnnounced) {
        m_actionsAwaitingMainContent.append(*action);
        reopenMainWindow();
        return true;
    }
    m_dockMenuDelegate->perform(*action);
    return true;
}

void AppDelegate::showUpdateOutcome(const UpdateCheckOutcome& outcome) {
    // The window is looked up when the outcome arrives, since it may not exist when the signal is
    // connected.
    UpdateCheckDialog::present(outcome, m_controller.window());
}
