#include "MeetingsSearchCommandOverride.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
// The title as the menu shows it: "&&" is a literal ampersand, a single "&"
// marks the mnemonic.
QString plainTitle(const QString& text) {
    QString title;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skipping the ampersand and appending what follows turns "&Find" into "Find" and "A && B"
        // into "A & B". An ampersand at the very end has no follower and is kept.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        title.append(text.at(i));
    }
    return title.replace(QChar(0x2026), QStringLiteral("..."));
}

bool isFindItem(const QAction& action) {
    const QKeySequence shortcut = action.shortcut();
    if (shortcut.isEmpty())
        return false;
    // Only the first chord of the shortcut is examined, and only the Ctrl bit is required, so
    // further modifiers do not rule an item out.
    const QKeyCombination key = shortcut[0];
    if (key.key() != Qt::Key_F || !(key.keyboardModifiers() & Qt::ControlModifier))
        return false;
    const QString title = plainTitle(action.text());
    return title == QStringLiteral("Find...") || title == QStringLiteral("Find");
}
} // namespace

MeetingsSearchCommandOverride::MeetingsSearchCommandOverride(std::function<QMenuBar*()> mainMenu, QObject* parent)
    : QObject(parent), m_mainMenu(std::move(mainMenu)), m_standIn(new QAction(this)) {
    connect(m_standIn, &QAction::triggered, this, &MeetingsSearchCommandOverride::triggerFind);
}

MeetingsSearchCommandOverride::~MeetingsSearchCommandOverride() {
    uninstall();
}

QAction* MeetingsSearchCommandOverride::findMenuItem(const QList<QAction*>& items) {
    for (auto* item : items) {
        if (isFindItem(*item))
            return item;
        if (auto* submenu = item->menu()) {
            if (auto* found = findMenuItem(submenu->actions()))
                return found;
        }
    }
    return nullptr;
}

bool MeetingsSearchCommandOverride::isHooked() const {
    return m_menuItem && !m_standIn->associatedObjects().isEmpty();
}

void MeetingsSearchCommandOverride::install(std::function<void()> onTrigger) {
    m_onTrigger = std::move(onTrigger);
    QMenuBar* menuBar = m_mainMenu ? m_mainMenu() : nullptr;
    if (!menuBar)
        return;
    QAction* found = findMenuItem(menuBar->actions());
    // Hooked already: the stand-in is what the menu holds.
    if (!found || found == m_standIn)
        return;
    // A different item means the menu has changed, so the earlier one is restored before the new
    // one is remembered.
    if (m_menuItem != found) {
        uninstall();
        m_menuItem = found;
    }
    copyLook(*found);
    replaceEverywhere(*found, *m_standIn);
}

void MeetingsSearchCommandOverride::uninstall() {
    if (m_menuItem)
        replaceEverywhere(*m_standIn, *m_menuItem);
    else
        // The item is gone; nothing is left for the stand-in to stand in for.
        for (auto* holder : m_standIn->associatedObjects())
            if (auto* widget = qobject_cast<QWidget*>(holder))
                widget->removeAction(m_standIn);
    m_menuItem.clear();
}

void MeetingsSearchCommandOverride::triggerFind() {
    if (m_onTrigger)
        m_onTrigger();
}

void MeetingsSearchCommandOverride::copyLook(const QAction& item) {
    m_standIn->setText(item.text());
    m_standIn->setIcon(item.icon());
    m_standIn->setShortcuts(item.shortcuts());
    m_standIn->setShortcutContext(item.shortcutContext());
    m_standIn->setMenuRole(item.menuRole());
    m_standIn->setToolTip(item.toolTip());
}

void MeetingsSearchCommandOverride::replaceEverywhere(QAction& current, QAction& replacement) {
    // associatedObjects returns a list by value, so removing the action inside the loop does not
    // disturb the iteration.
    for (auto* holder : current.associatedObjects()) {
        auto* widget = qobject_cast<QWidget*>(holder);
        if (!widget)
            continue;
        // The replacement is inserted before the current action while that is still there to mark
        // the position; removing first would lose the place in the menu.
        widget->insertAction(&current, &replacement);
        widget->removeAction(&current);
    }
}
