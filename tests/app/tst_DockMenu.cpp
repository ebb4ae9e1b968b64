// The dock menu as data, the tray menu and the desktop file made from it.
#include "app/DockMenu.h"
#include "app/DockMenuDelegate.h"

#include "platform/NotificationCenter.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryHome.h"
#include "updates/PackagedUpdater.h"
#include "updates/UpdateManager.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <memory>

using Kind = DockMenu::Item::Kind;
using Action = DockMenu::Action;

namespace {

// The desktop file's groups and keys; ';' and spaces are part of values there.
QMap<QString, QMap<QString, QString>> readDesktopEntry(const QString& path) {
    QMap<QString, QMap<QString, QString>> groups;
    QFile file(path);
    // A file that can't be opened gives an empty map, so the caller's first comparison fails on an
    // empty value.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    // Stays in force from one header to the next. A group enters the map only with its first key,
    // so a header with no keys under it isn't counted.
    QString group;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // The brackets are cut off: "[Desktop Action open]" becomes "Desktop Action open". Other
        // lines are split at their first '=', so a value may hold more of them; a line without '='
        // or with nothing before it is dropped.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            group = line.mid(1, line.size() - 2);
        else if (const auto equals = line.indexOf(QLatin1Char('=')); equals > 0)
            groups[group].insert(line.left(equals), line.mid(equals + 1));
    }
    return groups;
}

} // namespace

// Each test builds a delegate over the fixture's update manager and bus, then reads its menu or
// performs actions, and checks what reached m_calls, the bus or the update manager.
class tst_DockMenu : public QObject {
    Q_OBJECT
private:
    // Declared before m_defaults and so destroyed after it: the settings are written when
    // m_defaults goes, to a path in this home.
    TemporaryHome m_home;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<UpdateManager> m_updates;
    // Unlike the other services, init() doesn't renew it, so one bus serves all the tests.
    NotificationCenter m_bus;
    QStringList m_calls;

    // The delegate is handed the current *m_updates, which the next init() replaces, so it must
    // not outlive the test that made it.
    std::unique_ptr<DockMenuDelegate> makeDelegate() {
        return std::make_unique<DockMenuDelegate>(
            DockMenuDelegate::Services{.updates = *m_updates,
                                       .commandBus = m_bus,
                                       .showMainWindow = [this] { m_calls << "show"; },
                                       .quit = [this] { m_calls << "quit"; }});
    }

private slots:
    // Qt Test runs this before every test function and every data row, so actionNames gets a fresh
    // set five times.
    void init() {
        m_defaults.reset(); // writes the previous test's settings before their file goes
        QFile::remove(m_home.filePath("defaults.json"));
        m_defaults =
            std::make_unique<UserDefaults>(SettingsFileWriter::shared(), m_home.filePath("defaults.json"));
        m_updates = std::make_unique<UpdateManager>(std::make_unique<PackagedUpdater>(*m_defaults),
                                                    *m_defaults, QStringLiteral("0.7.3"));
        m_calls.clear();
    }

    void theTable() {
        // The order matters beyond this test: others pick lines by position, 0 to open, 4 and 5
        // for information and 8 to quit. An empty {} is a default item, expected where the groups
        // part.
        const QList<DockMenu::Item> expected = {
            {Kind::command, "Open Quorum", true, Action::openApp},
            {Kind::command, "New Meeting", true, Action::newMeeting},
            {Kind::command, "View All Notes", true, Action::viewAllNotes},
            {},
            {Kind::information, "Quorum v0.7.3", false, std::nullopt},
            {Kind::information, "Last checked: Never", false, std::nullopt},
            {Kind::command, "Check for updates", true, Action::checkForUpdates},
            {},
            {Kind::command, "Quit Quorum Completely", true, Action::quitApp},
        };
        QCOMPARE(DockMenu::items(QStringLiteral("0.7.3"), QStringLiteral("Never")), expected);
    }

    // The version line is this build's, and the update line says what really happened.
    void theInformationLinesFollowTheUpdateManager() {
        const auto delegate = makeDelegate();
        QCOMPARE(delegate->menuItems().at(4).title, QStringLiteral("Quorum v0.7.3"));
        QCOMPARE(delegate->menuItems().at(5).title, QStringLiteral("Last checked: Never"));
        delegate->checkForUpdates();
        // The expected text is read from the manager, so this would also hold if the check had
        // done nothing and both still said "Never"; the next line rules that out.
        QCOMPARE(delegate->menuItems().at(5).title, "Last checked: " + m_updates->lastCheckedText());
        QVERIFY(m_updates->lastCheckedText() != QStringLiteral("Never"));
        for (const auto& item : delegate->menuItems())
            QVERIFY(!item.title.contains(QStringLiteral("just checked")));
    }

    void actionNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Action>("action");
        QTest::newRow("open") << "open" << Action::openApp;
        QTest::newRow("new-meeting") << "new-meeting" << Action::newMeeting;
        QTest::newRow("view-all-notes") << "view-all-notes" << Action::viewAllNotes;
        QTest::newRow("check-for-updates") << "check-for-updates" << Action::checkForUpdates;
        QTest::newRow("quit") << "quit" << Action::quitApp;
    }
    void actionNames() {
        QFETCH(QString, name);
        QFETCH(Action, action);
        QCOMPARE(DockMenu::actionName(action), name);
        QCOMPARE(DockMenu::actionNamed(name), std::optional(action));
    }

    void unknownNamesAreNoAction() {
        // Matching is case-sensitive: "open" is a name, "Open" is not.
        QCOMPARE(DockMenu::actionNamed(QStringLiteral("Open")), std::nullopt);
        QCOMPARE(DockMenu::actionNamed(QString()), std::nullopt);
    }

    void theMenuIsBuiltFromTheTable() {
        const auto delegate = makeDelegate();
        std::unique_ptr<QMenu> menu(delegate->makeDockMenu());
        const auto actions = menu->actions();
        const auto items = delegate->menuItems();
        // Compared first because the loop indexes both lists with the same i; a failed QCOMPARE
        // leaves the test.
        QCOMPARE(actions.size(), items.size());
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(actions.at(i)->isSeparator(), items.at(i).kind == Kind::separator);
            if (items.at(i).kind == Kind::separator)
                continue;
            QCOMPARE(actions.at(i)->text(), items.at(i).title);
            QCOMPARE(actions.at(i)->isEnabled(), items.at(i).enabled);
        }
        // Disabled lines do nothing even when triggered.
        actions.at(4)->trigger();
        actions.at(5)->trigger();
        QVERIFY(m_calls.isEmpty());
        actions.at(0)->trigger();
        actions.at(8)->trigger();
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(m_calls, (QStringList{"show", "quit"}));
    }

    void commandsReachTheirPlaces() {
        const auto delegate = makeDelegate();
        QStringList posted;
        // Declared after the list its callback appends to, so the list outlives it.
        const Subscription start = m_bus.addObserver(QStringLiteral("StartNewRecording"),
                                                     [&](const Notification& n) { posted << n.name; });
        delegate->perform(Action::newMeeting);
        QCOMPARE(m_calls, QStringList{"show"});
        // The post may arrive through the event loop, so this polls, while "show" is expected at
        // once.
        QTRY_COMPARE(posted, QStringList{"StartNewRecording"});
        delegate->perform(Action::viewAllNotes);
        delegate->perform(Action::checkForUpdates);
        // One "show" for each of the three actions performed so far.
        QCOMPARE(m_calls, (QStringList{"show", "show", "show"}));
        QVERIFY(m_updates->lastCheckedDate().has_value());
    }

    // The desktop file's actions are the table's commands, in order.
    void theDesktopFileOffersTheTablesCommands() {
        const auto entry = readDesktopEntry(QStringLiteral(BQ_DESKTOP_FILE));
        const auto main = entry.value(QStringLiteral("Desktop Entry"));
        QCOMPARE(main.value("DBusActivatable"), QStringLiteral("true"));
        QCOMPARE(main.value("Icon"), QStringLiteral("com.tolvenhardt.BrindleQuorum"));
        QCOMPARE(main.value("Exec"), QStringLiteral("brindlequorum"));
        // The list may end in ';', which would otherwise leave an empty last id.
        const QStringList ids = main.value("Actions").split(';', Qt::SkipEmptyParts);
        const auto commands = DockMenu::commands();
        QCOMPARE(ids.size(), commands.size());
        // One group per command plus the main one, six for five commands, so an action group that
        // Actions doesn't list fails here.
        QCOMPARE(entry.size(), commands.size() + 1);
        for (int i = 0; i < commands.size(); ++i) {
            QCOMPARE(ids.at(i), DockMenu::actionName(*commands.at(i).action));
            const auto action = entry.value(QStringLiteral("Desktop Action ") + ids.at(i));
            QCOMPARE(action.value("Name"), commands.at(i).title);
            QCOMPARE(action.value("Exec"), "brindlequorum --action " + ids.at(i));
        }
    }
};

// QMenu needs a QApplication, which this macro creates when QtWidgets is in use.
QTEST_MAIN(tst_DockMenu)
#include "tst_DockMenu.moc"
