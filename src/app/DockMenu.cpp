/*
 * Describes the menu as plain data: commands that carry an action, information lines that carry
 * none, and separators. items() lays out the full menu and commands() filters it, so the two
 * cannot drift apart. actionName() and actionNamed() translate between actions and text through
 * one table.
 */
#include "DockMenu.h"

#include <array>
#include <utility>

namespace DockMenu {

namespace {

using Kind = Item::Kind;

// Both directions scan this table, so an action without a row has no name and cannot be found by
// one; the array's size must grow with it.
const std::array<std::pair<Action, const char*>, 5> actionNames = {{
    {Action::openApp, "open"},
    {Action::newMeeting, "new-meeting"},
    {Action::viewAllNotes, "view-all-notes"},
    {Action::checkForUpdates, "check-for-updates"},
    {Action::quitApp, "quit"},
}};

Item command(const char* title, Action action) {
    return {Kind::command, QString::fromUtf8(title), true, action};
}

Item information(QString title) {
    return {Kind::information, std::move(title), false, std::nullopt};
}

const Item separator{};

} // namespace

QList<Item> items(const QString& currentVersion, const QString& lastCheckedText) {
    return {
        command("Open Quorum", Action::openApp),
        command("New Meeting", Action::newMeeting),
        command("View All Notes", Action::viewAllNotes),
        separator,
        information(QStringLiteral("Quorum v") + currentVersion),
        information(QStringLiteral("Last checked: ") + lastCheckedText),
        command("Check for updates", Action::checkForUpdates),
        separator,
        command("Quit Quorum Completely", Action::quitApp),
    };
}

// The empty strings reach only the two information lines, which have no action and are dropped;
// the five commands keep their menu order.
QList<Item> commands() {
    QList<Item> result;
    for (const Item& item : items(QString(), QString()))
        if (item.action)
            result.append(item);
    return result;
}

QString actionName(Action action) {
    for (const auto& [candidate, name] : actionNames)
        if (candidate == action)
            return QString::fromLatin1(name);
    return {};
}

// The match is exact, case included: "quit" gives quitApp, "Quit" gives nullopt.
std::optional<Action> actionNamed(const QString& name) {
    for (const auto& [action, candidate] : actionNames)
        if (name == QLatin1String(candidate))
            return action;
    return std::nullopt;
}

} // namespace DockMenu
