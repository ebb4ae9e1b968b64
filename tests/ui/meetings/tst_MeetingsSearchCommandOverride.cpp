#include "ui/meetings/MeetingsSearchCommandOverride.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

// The hook on the application's Find menu item: which item it finds, and that
// it stands in for it only while installed.
class tst_MeetingsSearchCommandOverride : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QMainWindow> m_window;
    QMenu* m_edit = nullptr;

    QAction* addFind(QMenu* menu, const QString& title, QKeySequence shortcut) {
        auto* action = menu->addAction(title);
        action->setShortcut(shortcut);
        return action;
    }
    QMenuBar* menuBar() { return m_window->menuBar(); }

private slots:
    void init() {
        m_window = std::make_unique<QMainWindow>();
        m_edit = m_window->menuBar()->addMenu(QStringLiteral("&Edit"));
        // Copy gives Find a neighbour: with Find appended after it the menu holds two entries,
        // which the install test counts on.
        m_edit->addAction(QStringLiteral("Copy"))->setShortcut(QKeySequence::Copy);
    }
    void cleanup() { m_window.reset(); }

    void findsTheItem_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("found");
        QTest::newRow("ellipsis character") << QStringLiteral("Find\u2026") << QKeySequence("Ctrl+F") << true;
        QTest::newRow("three full stops") << QStringLiteral("Find...") << QKeySequence("Ctrl+F") << true;
        QTest::newRow("plain Find") << QStringLiteral("Find") << QKeySequence("Ctrl+F") << true;
        QTest::newRow("mnemonic") << QStringLiteral("&Find...") << QKeySequence("Ctrl+F") << true;
        // Ctrl has to be among the modifiers but need not be the only one; the next row shows that
        // F alone is not enough.
        QTest::newRow("other modifiers too") << QStringLiteral("Find...") << QKeySequence("Ctrl+Shift+F") << true;
        QTest::newRow("F without Ctrl") << QStringLiteral("Find") << QKeySequence("F") << false;
        // The whole title has to match, so one that merely starts with Find is refused.
        QTest::newRow("other title") << QStringLiteral("Find Next") << QKeySequence("Ctrl+F") << false;
        QTest::newRow("other key") << QStringLiteral("Find...") << QKeySequence("Ctrl+G") << false;
    }
    void findsTheItem() {
        QFETCH(QString, title);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, found);
        // The lookup has to descend from Edit into this submenu. The submenu's own entry is also
        // titled Find but has no shortcut, so it must not be returned, not even in the rows that
        // expect null.
        auto* submenu = m_edit->addMenu(QStringLiteral("Find"));
        auto* item = addFind(submenu, title, shortcut);
        QCOMPARE(MeetingsSearchCommandOverride::findMenuItem(menuBar()->actions()), found ? item : nullptr);
    }

    void searchesTheSubmenuOfANonMatchingItem() {
        // "Find" with a bare F is no match, but its submenu is still searched.
        auto* submenu = m_edit->addMenu(QStringLiteral("Find"));
        submenu->menuAction()->setShortcut(QKeySequence("F"));
        auto* nested = submenu->addMenu(QStringLiteral("More"));
        auto* item = addFind(nested, QStringLiteral("Find..."), QKeySequence("Ctrl+F"));
        QCOMPARE(MeetingsSearchCommandOverride::findMenuItem(menuBar()->actions()), item);
    }

    void standsInOnlyWhileInstalled() {
        auto* item = addFind(m_edit, QStringLiteral("Find..."), QKeySequence("Ctrl+F"));
        int original = 0;
        connect(item, &QAction::triggered, this, [&original] { ++original; });
        int overridden = 0;
        MeetingsSearchCommandOverride hook([this] { return menuBar(); });
        hook.install([&overridden] { ++overridden; });
        // The second install replaces the first function: one trigger then gives 10, where 1 would
        // mean the old function stayed and 11 that both ran.
        hook.install([&overridden] { overridden += 10; });
        QVERIFY(hook.isHooked());
        QCOMPARE(hook.menuItem(), item);
        QVERIFY(!m_edit->actions().contains(item));
        auto* standIn = m_edit->actions().last();
        QCOMPARE(standIn->text(), QStringLiteral("Find..."));
        QCOMPARE(standIn->shortcut(), QKeySequence("Ctrl+F"));
        standIn->trigger();
        QCOMPARE(overridden, 10);
        QCOMPARE(original, 0);

        // Installed twice, the item still comes back once, in its place.
        hook.clearTrigger();
        standIn->trigger();
        QCOMPARE(overridden, 10);
        hook.uninstall();
        QVERIFY(!hook.isHooked());
        QCOMPARE(m_edit->actions().size(), 2);
        QCOMPARE(m_edit->actions().last(), item);
        item->trigger();
        QCOMPARE(original, 1);
    }

    void leavesAMenuChangedMeanwhileAlone() {
        auto* item = addFind(m_edit, QStringLiteral("Find..."), QKeySequence("Ctrl+F"));
        MeetingsSearchCommandOverride hook([this] { return menuBar(); });
        hook.install([] {});
        // Someone rebuilds the menu without the stand-in.
        m_edit->removeAction(m_edit->actions().last());
        hook.uninstall();
        QVERIFY(!m_edit->actions().contains(item));
        QCOMPARE(hook.menuItem(), nullptr);
    }

    void withoutMenuOrItemNothingIsHooked() {
        int triggered = 0;
        // The cast gives the lambda the return type QMenuBar*; a bare nullptr would make it
        // std::nullptr_t.
        MeetingsSearchCommandOverride noMenu([] { return static_cast<QMenuBar*>(nullptr); });
        noMenu.install([&triggered] { ++triggered; });
        QVERIFY(!noMenu.isHooked());
        MeetingsSearchCommandOverride noItem([this] { return menuBar(); });
        noItem.install([&triggered] { ++triggered; });
        QVERIFY(!noItem.isHooked());
        // The trigger stays set all the same.
        noItem.triggerFind();
        QCOMPARE(triggered, 1);
    }
};

QTEST_MAIN(tst_MeetingsSearchCommandOverride)
#include "tst_MeetingsSearchCommandOverride.moc"
