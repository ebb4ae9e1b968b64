#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenuBar;

// Makes the application's Find menu item (Ctrl+F, titled "Find..." or "Find")
// focus the meetings list's search field while the list is on screen. Qt menu
// items have no target to swap, so while hooked a stand-in action with the
// item's title and shortcut takes the item's place in every menu that held it;
// uninstalling puts the item back. The list installs it with its trigger and
// withdraws it (trigger cleared, then uninstalled) when a meeting covers the
// list or the list goes. Main thread only.
class MeetingsSearchCommandOverride : public QObject {
    Q_OBJECT
public:
    // `mainMenu` gives the menu bar to search, or none when there is none.
    explicit MeetingsSearchCommandOverride(std::function<QMenuBar*()> mainMenu, QObject* parent = nullptr);
    ~MeetingsSearchCommandOverride() override;

    // Depth first, an item before its submenu: the first item whose key is F
    // with Ctrl and whose title (mnemonics dropped, "…" read as "...") is
    // "Find..." or "Find".
    static QAction* findMenuItem(const QList<QAction*>& items);

    void install(std::function<void()> onTrigger);
    void uninstall();
    void clearTrigger() { m_onTrigger = nullptr; }
    // What the hooked item does now: the trigger, when one is set.
    void triggerFind();

    // The item hooked, none when not hooked.
    QAction* menuItem() const { return m_menuItem; }
    bool isHooked() const;

private:
    void copyLook(const QAction& item);
    static void replaceEverywhere(QAction& current, QAction& replacement);

    std::function<QMenuBar*()> m_mainMenu;
    QPointer<QAction> m_menuItem;
    std::function<void()> m_onTrigger;
    QAction* m_standIn;
};
