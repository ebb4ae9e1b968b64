/*
 * Stages the gallery's shots of the application's screens and reads their widgets through Qt's
 * accessibility interfaces, failing where a control has no name or reads with an unfitting role.
 * The shots are made once, before the first test, and kept by name; each test stages the ones its
 * rows ask for and looks at what is visible in them. The broad test takes its rows from a table of
 * screens, scans each staged window and adds the counts and faults up per screen, so that one
 * failure lists all that is wrong there. The narrower tests look closely at the tab lists and at
 * the meeting's title.
 */
#include "Gallery.h"

#include "support/TemporaryHome.h"
#include "ui/components/SymbolIcon.h"
#include "ui/meeting/MeetingTitleField.h"
#include "ui/meeting/NotesTabSwitch.h"
#include "ui/meeting/TitleText.h"
#include "ui/settings/SettingsPaneSidebar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <map>

namespace {

using Role = QAccessible::Role;

// The roles a control of its kind may read as; none for a control whose kind
// says nothing, which then needs only a role other than a bare client area.
QList<Role> fittingRoles(const QWidget& control) {
    // qobject_cast also matches subclasses, so the application's own buttons land here as long as
    // they derive from QAbstractButton.
    if (qobject_cast<const QAbstractButton*>(&control))
        return {Role::Button, Role::CheckBox, Role::RadioButton, Role::PageTab, Role::ButtonMenu,
                Role::ButtonDropDown};
    if (qobject_cast<const QLineEdit*>(&control) || qobject_cast<const QTextEdit*>(&control) ||
        qobject_cast<const QPlainTextEdit*>(&control))
        return {Role::EditableText};
    if (qobject_cast<const QComboBox*>(&control))
        return {Role::ComboBox};
    if (qobject_cast<const QAbstractItemView*>(&control))
        return {Role::List, Role::Table, Role::Tree};
    if (qobject_cast<const QLabel*>(&control))
        return {Role::StaticText, Role::Link, Role::Heading};
    // An empty list is not a failure: readControls() then falls back to its weaker role check.
    return {};
}

// A control the keyboard or the mouse works: a button, or anything Tab stops at.
bool isInteractive(const QWidget& widget) {
    // Comes before the focus test, so a scroll bar is left out whatever its focus policy is.
    if (qobject_cast<const QScrollBar*>(&widget))
        return false;
    // TabFocus is one bit of the policy: StrongFocus and WheelFocus contain it, ClickFocus and
    // NoFocus do not. A button counts even without it, since the mouse still works it.
    return qobject_cast<const QAbstractButton*>(&widget) || (widget.focusPolicy() & Qt::TabFocus);
}

// The tally for one window, or for a whole screen once several are added up. A control enters
// `named` only if both its name and its role are right, and it can add two faults, so there may be
// more faults than `controls - named`.
struct Reading {
    int controls = 0;
    int named = 0;
    QStringList faults;
};

// Walks the window and its descendants, keeps the visible interactive ones and compares what each
// exposes with fittingRoles(). It collects faults instead of stopping at the first, and leaves the
// verdict to the caller.
Reading readControls(QWidget& window) {
    Reading reading;
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    // findChildren() returns descendants only; without this a shot whose window is itself a
    // control would go unread.
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        // isVisible() needs every ancestor shown too, so controls on a hidden page are skipped.
        // The window must therefore be on show before it is read.
        if (!widget->isVisible() || !isInteractive(*widget))
            continue;
        ++reading.controls;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
        const QString what = QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()),
                                                           widget->objectName());
        // Without an interface there is neither name nor role to ask for; the control still counts
        // in `controls`, but not in `named`.
        if (!read) {
            reading.faults << what + QStringLiteral(": not exposed");
            continue;
        }
        // Trimmed, so that a name made only of spaces counts as missing.
        const QString name = read->text(QAccessible::Name).trimmed();
        const Role role = read->role();
        const QList<Role> fitting = fittingRoles(*widget);
        // Where the kind gives no expected roles, only Client, which a plain QWidget reads as, and
        // NoRole are refused.
        const bool roleFits = fitting.isEmpty() ? role != Role::Client && role != Role::NoRole : fitting.contains(role);
        if (!name.isEmpty() && roleFits)
            ++reading.named;
        if (name.isEmpty())
            reading.faults << what + QStringLiteral(": no name");
        // The role is printed in hexadecimal, as Qt's Role enum is written: a button reading as
        // Client gives "0xa".
        if (!roleFits)
            reading.faults << what + QStringLiteral(" \"%1\": reads as role 0x%2").arg(name).arg(int(role), 0, 16);
    }
    return reading;
}

// The gallery's shots of every screen, by screen: the states that show other controls.
const std::map<QString, QStringList>& screens() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The map sorts by key, so the test rows run in that order and not as written here. Each
    // listed name must be the name of a gallery shot.
    static const std::map<QString, QStringList> table{
        {"onboarding welcome", {"onboarding-welcome", "onboarding-welcome-back"}},
        {"onboarding permissions",
         {"onboarding-permissions-none", "onboarding-permissions-denied", "onboarding-permissions-granted"}},
        {"onboarding AI provider",
         {"onboarding-ai-openai-idle", "onboarding-ai-openrouter-failure", "onboarding-ai-apple-intelligence-idle",
          "onboarding-ai-lm-studio-success", "onboarding-ai-ollama-idle", "onboarding-ai-lm-studio-not-installed"}},
        {"onboarding completion", {"onboarding-completion"}},
        {"meetings list", {"meetings-list-by-day", "meetings-search-snippets", "meetings-multi-selection",
                           "meetings-empty", "meetings-no-results"}},
        {"rename sheet", {"meetings-rename-sheet"}},
        {"delete sheet", {"meetings-delete-confirmation"}},
        {"meeting transcript tab", {"meeting-transcript", "meeting-transcript-empty"}},
        {"meeting my notes tab", {"meeting-my-notes", "meeting-active-recording"}},
        {"meeting AI summary tab", {"meeting-ai-summary", "meeting-status-thinking", "meeting-ask-ai"}},
        {"recording bar", {"live-bar-recording", "live-bar-paused", "live-bar-generating"}},
        {"transcript overlay", {"live-overlay-following", "live-overlay-empty"}},
        {"settings general", {"settings-general-idle"}},
        {"settings recording", {"settings-recording-idle"}},
        {"settings transcription",
         {"settings-transcription-openai-idle", "settings-transcription-whisper-needs-download",
          "settings-transcription-parakeet-ready"}},
        {"settings AI", {"settings-ai-openai-idle", "settings-ai-openrouter-idle", "settings-ai-lm-studio-idle",
                         "settings-ai-ollama-idle", "settings-ai-apple-intelligence-idle"}},
        {"settings prompt", {"settings-prompt-custom", "settings-reset-prompt-alert"}},
        {"settings advanced", {"settings-advanced-idle"}},
        {"window", {"shell-meetings-tab", "shell-settings-tab", "shell-templates-tab", "shell-onboarding"}},
        {"sidebar", {"sidebar-recording", "sidebar-lmstudio-unavailable"}},
        {"update check", {"update-available"}},
    };
    return table;
}

} // namespace

// Every screen as the gallery builds it, read through the accessibility
// interfaces a screen reader reads: each control that shows has a name and the
// role of what it is.
class tst_ScreenReaderNames : public QObject {
    Q_OBJECT
private:
    // Declared before the services, so it outlives them even if the members are destroyed without
    // cleanupTestCase().
    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<Gallery::Services> m_services;
    // Filled once and then only read. at() throws for an unknown name, so a name in a test row has
    // to match a shot exactly.
    std::map<QString, GalleryShot> m_shots;

private slots:
    void initTestCase() {
        // The home comes before the services, so that it is in place for their whole life.
        m_home = std::make_unique<TemporaryHome>();
        SymbolIcon::installFallbackTheme();
        m_services = std::make_unique<Gallery::Services>();
        // The key is copied from the shot before the shot is moved into the map. If two shots
        // shared a name, emplace() would keep the first.
        for (auto& shot : Gallery::allShots())
            m_shots.emplace(shot.name, std::move(shot));
    }
    void cleanupTestCase() {
        // The reverse of the order in initTestCase(): the services go while their home still
        // exists.
        m_services.reset();
        m_home.reset();
    }

    // The meeting's tab switch and the settings' pane buttons read as page tabs
    // in a page tab list, the shown one selected.
    void tabsReadAsPageTabs_data() {
        QTest::addColumn<QString>("shot");
        QTest::addColumn<QString>("listClass");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("selected");
        // Taken from the meta-object, so that renaming the class cannot leave a stale string here.
        const QString meeting = QLatin1String(NotesTabSwitch::staticMetaObject.className());
        const QStringList meetingTabs{"Transcript", "My Notes", "AI Summary"};
        QTest::newRow("meeting") << "meeting-my-notes" << meeting << meetingTabs << "My Notes";
        // Each tab list is checked in two shots with different tabs shown, so a selected state
        // stuck on one tab would fail one of the rows.
        QTest::newRow("meeting, transcript shown") << "meeting-transcript" << meeting << meetingTabs << "Transcript";
        const QStringList panes{"General", "Recording", "Transcription", "AI", "Prompt", "Advanced"};
        const QString settings = QLatin1String(SettingsPaneSidebar::staticMetaObject.className());
        QTest::newRow("settings") << "settings-general-idle" << settings << panes << "General";
        QTest::newRow("settings, prompt shown") << "settings-prompt-custom" << settings << panes << "Prompt";
    }
    void tabsReadAsPageTabs() {
        QFETCH(QString, shot);
        QFETCH(QString, listClass);
        QFETCH(QStringList, tabs);
        QFETCH(QString, selected);
        // Declared before the staging and alive until the test returns, so whatever stage() puts
        // in it lasts as long as `window` is used.
        std::unique_ptr<QWidget> made;
        QWidget* window = Gallery::stage(m_shots.at(shot), made);
        QWidget* list = nullptr;
        // Compares the exact class name, so unlike a qobject_cast it does not match a subclass.
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (widget->isVisible() && QLatin1String(widget->metaObject()->className()) == listClass)
                list = widget;
        QVERIFY(list);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(read->role(), Role::PageTabList);
        QStringList names;
        QStringList selectedNames;
        for (int index = 0; index < read->childCount(); ++index) {
            QAccessibleInterface* tab = read->child(index);
            // Skips children that are no buttons. An interface without an object gives null here
            // and is skipped as well.
            if (!qobject_cast<QAbstractButton*>(tab->object()))
                continue;
            QCOMPARE(tab->role(), Role::PageTab);
            // The link has to hold both ways: the list names the tab as its child, and the tab
            // names the list as its parent.
            QCOMPARE(tab->parent()->object(), list);
            names << tab->text(QAccessible::Name);
            // Both states are required; a tab with only one of them is left out, and the last
            // comparison then fails.
            if (tab->state().selected && tab->state().checked)
                selectedNames << tab->text(QAccessible::Name);
        }
        // Compares the order as well, so a missing, extra or moved tab fails.
        QCOMPARE(names, tabs);
        QCOMPARE(selectedNames, QStringList{selected});
    }

    // The meeting's title reads as the screen's heading, with its text.
    void theMeetingsTitleIsItsHeading() {
        std::unique_ptr<QWidget> made;
        QWidget* window = Gallery::stage(m_shots.at(QStringLiteral("meeting-my-notes")), made);
        auto* title = window->findChild<MeetingTitleField*>();
        QVERIFY(title);
        // Asks the label inside the field, not the field itself, for its role and name.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&title->label());
        QCOMPARE(read->role(), Role::Heading);
        QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Quarterly planning sync"));
    }

    void everyControlHasANameAndItsRole_data() {
        QTest::addColumn<QStringList>("shots");
        for (const auto& [screen, shots] : screens())
            QTest::newRow(qPrintable(screen)) << shots;
    }
    void everyControlHasANameAndItsRole() {
        QFETCH(QStringList, shots);
        Reading screen;
        for (const QString& name : shots) {
            // Leaves the test with a readable message before at() could throw for a name that is
            // missing from the map.
            QVERIFY2(m_shots.count(name), qPrintable(name + QStringLiteral(" is no gallery shot")));
            // Lives for one pass of the loop, so what was made for one shot is gone before the
            // next is staged.
            std::unique_ptr<QWidget> made;
            QWidget* window = Gallery::stage(m_shots.at(name), made);
            const Reading reading = readControls(*window);
            // Adds up over the shots: readings of 9 of 10 and 5 of 5 are logged as 14 of 15.
            screen.controls += reading.controls;
            screen.named += reading.named;
            for (const QString& fault : reading.faults)
                screen.faults << name + QStringLiteral(": ") + fault;
        }
        qInfo("%s: %d of %d controls named with their role", QTest::currentDataTag(), screen.named, screen.controls);
        // Checked after the loop, so the message holds the faults of all the screen's shots, each
        // with its shot's name in front.
        QVERIFY2(screen.faults.isEmpty(), qPrintable(screen.faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_ScreenReaderNames)
#include "tst_ScreenReaderNames.moc"
