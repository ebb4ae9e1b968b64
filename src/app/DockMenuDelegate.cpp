/*
 * Turns the menu table into a live QMenu and routes each chosen command to a service. A click and
 * a desktop action both end in perform(), which calls the handler for that action; the handlers
 * reach the application only through the references and callbacks in m_services.
 */
#include "DockMenuDelegate.h"

#include "transcription/RequestStartNewRecording.h"
#include "updates/UpdateManager.h"

#include <QAction>
#include <QMenu>

DockMenuDelegate::DockMenuDelegate(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

QList<DockMenu::Item> DockMenuDelegate::menuItems() const {
    // Read afresh on each call, so a menu built earlier keeps the version and last-check text it
    // was made with.
    return DockMenu::items(m_services.updates.currentVersion(), m_services.updates.lastCheckedText());
}

QMenu* DockMenuDelegate::makeDockMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const DockMenu::Item& item : menuItems()) {
        if (item.kind == DockMenu::Item::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* entry = menu->addAction(item.title);
        entry->setEnabled(item.enabled);
        // Items without an action still get an entry but no connection. The action is captured by
        // value because the item list is gone once the loop ends.
        if (const auto action = item.action)
            connect(entry, &QAction::triggered, this, [this, action = *action] { perform(action); });
    }
    return menu;
}

void DockMenuDelegate::perform(DockMenu::Action action) {
    switch (action) {
    case DockMenu::Action::openApp:
        return openApp();
    case DockMenu::Action::newMeeting:
        return newMeeting();
    case DockMenu::Action::viewAllNotes:
        return viewAllNotes();
    case DockMenu::Action::checkForUpdates:
        return checkForUpdates();
    case DockMenu::Action::quitApp:
        return quitApp();
    }
}

void DockMenuDelegate::openApp() {
    m_services.showMainWindow();
}

void DockMenuDelegate::newMeeting() {
    requestStartNewRecording(m_services.showMainWindow, m_services.commandBus);
}

void DockMenuDelegate::viewAllNotes() {
    openApp();
}

void DockMenuDelegate::checkForUpdates() {
    m_services.showMainWindow();
    m_services.updates.checkForUpdatesNow();
}

void DockMenuDelegate::quitApp() {
    m_services.quit();
}
