#pragma once

#include <QList>
#include <QString>

#include <optional>

// The dock menu as data: one table that the tray icon's menu and the desktop
// file's actions are both made from. Plain values; depends on Qt Core only, so
// the build's desktop-file generator uses it too.
namespace DockMenu {

enum class Action { openApp, newMeeting, viewAllNotes, checkForUpdates, quitApp };

struct Item {
    enum class Kind { command, information, separator };

    Kind kind = Kind::separator;
    QString title;
    bool enabled = false;
    std::optional<Action> action;

    friend bool operator==(const Item&, const Item&) = default;
};

// The menu, in order. The two information lines say which version runs and
// when the user last checked for updates; they never react to clicks.
QList<Item> items(const QString& currentVersion, const QString& lastCheckedText);

// The commands alone, in menu order: the desktop file's actions.
QList<Item> commands();

// The action's name on the desktop ("new-meeting", …), as the desktop file and
// org.freedesktop.Application.ActivateAction know it.
QString actionName(Action action);
std::optional<Action> actionNamed(const QString& name);

} // namespace DockMenu
