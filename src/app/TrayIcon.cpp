#include "TrayIcon.h"

#include "ApplicationIcon.h"
#include "ApplicationQuit.h"
#include "DockMenuDelegate.h"

#include "platform/MainThread.h"
#include "updates/UpdateManager.h"

#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(DockMenuDelegate& delegate, UpdateManager& updates, QObject* parent)
    : QObject(parent), m_delegate(delegate) {
    // A quit that waits for a meeting's last words says so, also with the window closed.
    connect(&ApplicationQuit::progress(), &ApplicationQuit::Progress::waiting, this, [this](const QString& text) {
        if (!m_icon)
            return;
        m_icon->setToolTip(text.isEmpty() ? QStringLiteral("BrindleQuorum") : text);
        if (!text.isEmpty())
            m_icon->showMessage(QStringLiteral("BrindleQuorum"), text, QSystemTrayIcon::Information);
    });
    // Told before the date is stored: the menu reads it on a later turn.
    m_lastChecked = updates.lastCheckedDate.subscribe([this](const auto&) {
        if (m_menu && !std::exchange(m_rebuildScheduled, true))
            MainThread::post(this, [this] {
                m_rebuildScheduled = false;
                rebuildMenu();
            });
    });
}

TrayIcon::~TrayIcon() {
    m_lastChecked.cancel();
    delete m_icon;
}

void TrayIcon::install() {
    rebuildMenu();
    if (m_icon || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_icon = new QSystemTrayIcon(ApplicationIcon::icon());
    m_icon->setToolTip(QStringLiteral("BrindleQuorum"));
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            m_delegate.openApp();
    });
    m_icon->show();
}

bool TrayIcon::isShown() const {
    return m_icon && m_icon->isVisible();
}

void TrayIcon::rebuildMenu() {
    std::unique_ptr<QMenu> menu(m_delegate.makeDockMenu());
    if (m_icon)
        m_icon->setContextMenu(menu.get());
    // Later: the old menu may still be closing after the click that led here.
    if (m_menu)
        m_menu.release()->deleteLater();
    m_menu = std::move(menu);
}
