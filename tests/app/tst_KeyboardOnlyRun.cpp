// A keyboard-only user on a real desktop: the application object as the
// program builds it, on a private X display with a window manager and sound
// server and a fresh home, driven by real key presses alone. The first run is
// walked through with Tab, Space and Return, an OpenAI key typed and stored
// on the way; Alt alone reaches the menu bar, its first menu drawn
// highlighted, and walks it by arrows; then a meeting is recorded,
// stopped and opened again from the list, renamed and, after a change in each
// settings pane, deleted. Each window starts with the keyboard on its first
// control, and every Tab stop on the way shows the focus ring.
#include "DesktopRun.h"
#include "MenuBarPixels.h"

#include "ai/APIProvider.h"
#include "app/AppController.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "support/AudioHarness.h"
#include "support/FocusRingPixels.h"
#include "transcription/TranscriptionMethod.h"
#include "ui/components/AppButton.h"
#include "ui/components/AppTextField.h"
#include "ui/components/FocusRing.h"
#include "ui/meeting/MeetingTitleField.h"
#include "ui/meeting/MeetingView.h"
#include "ui/meeting/TitleText.h"
#include "ui/meetings/MeetingRowsView.h"
#include "ui/meetings/RenameMeetingView.h"
#include "ui/navigation/NavigationState.h"
#include "ui/onboarding/APIKeyStepView.h"
#include "ui/onboarding/OnboardingCoordinator.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/SettingsPane.h"
#include "ui/settings/SettingsPaneSidebar.h"
#include "ui/settings/SettingsPaneSidebarButton.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/SidebarTabList.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int waitMs = 30000;
const QString typedKey = QStringLiteral("sk-keyboard-0123456789abcdefghijklmnopqrstuvwxyz");

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(waitMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Counts the keys, other than modifiers, that the application's windows got
// back up: a key's press has been handled once its release arrived.
class ReleasedKeys : public QObject {
public:
    // Owned by the application, whose events it watches.
    ReleasedKeys() : QObject(qApp) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && watched->isWindowType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat() && !isModifier(key->key()))
                ++count;
        }
        return false;
    }

private:
    static bool isModifier(int key) {
        return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
               key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr;
    }
};

// A real key press on the X display, to whichever window has the keyboard;
// true once the application has taken it in.
bool press(const QString& keys) {
    static auto* released = new ReleasedKeys;
    const int before = released->count;
    if (!xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}) ||
        !QTest::qWaitFor([&] { return released->count > before; }, waitMs))
        return false;
    // What the key queued, such as the screen's redraw after a step, is done too.
    QCoreApplication::sendPostedEvents();
    return true;
}

// Presses Tab until the target has the keyboard focus; false when a whole round
// of the window's controls never reaches it.
bool tabTo(const std::function<QWidget*()>& target) {
    for (int presses = 0; presses < 60; ++presses) {
        QWidget* widget = target();
        if (widget && widget->hasFocus())
            return true;
        if (!press(QStringLiteral("Tab")))
            return false;
    }
    return false;
}

// A real key press whose release the screen it opens may take for itself:
// the caller waits for what the key does.
bool send(const QString& keys) {
    return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

// Types text on the X display, to whichever window has the keyboard.
bool type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                    QStringLiteral("30"), text});
}

// The settings as the settings file holds them.
QJsonObject storedSettings() {
    QFile file(UserDefaults::standard().filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QWidget* visibleNamed(QWidget* root, const QString& name) {
    for (auto* widget : root->findChildren<QWidget*>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

class tst_KeyboardOnlyRun : public QObject {
    Q_OBJECT
public:
    explicit tst_KeyboardOnlyRun(AudioHarness& audio) : m_audio(audio) {}

private:
    AudioHarness& m_audio;

private slots:
    void aFreshProfileOnboardsRecordsAndOpensAMeetingByKeyboardAlone() {
        AppController controller(CompositionRoot::shared().services());
        controller.showWindow();
        MainWindow* window = controller.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                         QString::number(window->winId())}));
        QTRY_VERIFY(QApplication::activeWindow() == window);
        QTRY_VERIFY(window->findChild<OnboardingView*>());
        auto* onboarding = window->findChild<OnboardingView*>();
        const auto step = [onboarding] { return onboarding->coordinator().currentStep.value(); };

        // Welcome: the keyboard is on its button from the start; Space presses it.
        QCOMPARE(step(), OnboardingStep::welcome);
        QTRY_COMPARE(QApplication::focusWidget(), visibleNamed(onboarding->stepView(), QStringLiteral("welcomeButton")));
        QVERIFY(press(QStringLiteral("space")));
        QTRY_VERIFY(step() != OnboardingStep::welcome);

        // The sound server has a microphone and speakers, so the permissions
        // step lets the footer's button on.
        if (step() == OnboardingStep::permissions) {
            QTRY_VERIFY_WITH_TIMEOUT(onboarding->primaryButton()->isEnabled(), waitMs);
            QVERIFY(tabTo([&] { return onboarding->primaryButton(); }));
            QVERIFY(press(QStringLiteral("space")));
        }

        // The AI step starts in the key field: a key typed there and Return
        // checks it and stores it in the keyring, and the step moves on.
        QTRY_COMPARE(step(), OnboardingStep::apiKey);
        auto* keyStep = qobject_cast<APIKeyStepView*>(onboarding->stepView());
        QVERIFY(keyStep);
        QTRY_COMPARE(QApplication::focusWidget(), keyStep->keyField()->lineEdit());
        QVERIFY(type(typedKey));
        QTRY_COMPARE(onboarding->coordinator().apiKey(), typedKey);
        QVERIFY(send(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(onboarding->coordinator().apiKeyValidated(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(step(), OnboardingStep::completion, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(Keychain::read(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey")).value(),
                                  std::optional(typedKey.toUtf8()), waitMs);

        // Completion starts with the keyboard on "Get Started"; Return presses it.
        QCOMPARE(onboarding->primaryButton()->text(), QStringLiteral("Get Started"));
        QTRY_COMPARE(QApplication::focusWidget(), onboarding->primaryButton());
        QVERIFY(press(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(controller.isShowingMainContent(), waitMs);
        // The main content starts with the keyboard on a control of its own, and each stop shows the ring.
        QTRY_VERIFY(QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget()));
        QStringList faults = FocusRingPixels::stopsWithoutRing(FocusRing::color());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u", ")));

        // Alt pressed and released alone puts the keyboard on the menu bar's
        // first menu, which shows highlighted; Right and Left move the
        // highlight, Down and Return open the menu and Escape closes it again.
        // Escape, or Alt again, gives the keyboard back to the control that had it.
        QMenuBar* menuBar = window->menuBar();
        const QList<QAction*> menus = menuBar->actions();
        QWidget* hadKeyboard = QApplication::focusWidget();
        QVERIFY(!menuBar->activeAction());
        QCOMPARE(highlightedMenus(*menuBar), QList<QAction*>());
        for (const QString& leave : {QStringLiteral("Escape"), QStringLiteral("alt")}) {
            QVERIFY(send(QStringLiteral("alt")));
            QTRY_COMPARE(menuBar->activeAction(), menus.constFirst());
            QTRY_COMPARE(QApplication::focusWidget(), menuBar);
            QTRY_COMPARE(highlightedMenus(*menuBar), QList<QAction*>{menus.constFirst()});
            QVERIFY(press(QStringLiteral("Right")));
            QTRY_COMPARE(highlightedMenus(*menuBar), QList<QAction*>{menus.at(1)});
            QVERIFY(press(QStringLiteral("Left")));
            QTRY_COMPARE(highlightedMenus(*menuBar), QList<QAction*>{menus.constFirst()});
            for (const QString& open : {QStringLiteral("Down"), QStringLiteral("Return")}) {
                QVERIFY(send(open));
                QTRY_COMPARE(QApplication::activePopupWidget(), menus.constFirst()->menu());
                QVERIFY(send(QStringLiteral("Escape")));
                QTRY_VERIFY(!QApplication::activePopupWidget());
                QTRY_COMPARE(QApplication::focusWidget(), menuBar);
                QTRY_COMPARE(highlightedMenus(*menuBar), QList<QAction*>{menus.constFirst()});
            }
            QVERIFY(send(leave));
            QTRY_VERIFY(!menuBar->activeAction());
            QTRY_COMPARE(QApplication::focusWidget(), hadKeyboard);
            QTRY_COMPARE(highlightedMenus(*menuBar), QList<QAction*>());
        }

        // The meetings list: Tab to "Quick note", Space starts a meeting.
        RecordingViewModel& session = RecordingViewModel::shared();
        QVERIFY(tabTo([&] { return visibleNamed(window, QStringLiteral("newMeetingButton")); }));
        QVERIFY(press(QStringLiteral("space")));
        QTRY_VERIFY_WITH_TIMEOUT(session.isRecording.value(), waitMs);
        const auto meeting = session.activeMeetingNoteId.value();
        QVERIFY(meeting);
        QTRY_VERIFY_WITH_TIMEOUT(m_audio.recordStreamCount() >= 2, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(session.activeMeetingNoteId.value() && window->findChild<MeetingView*>() &&
                                     window->findChild<MeetingView*>()->isVisible(),
                                 waitMs);
        // The meeting runs until its clock has moved on.
        QTRY_VERIFY_WITH_TIMEOUT(session.recordingTimeString.value() != QStringLiteral("00:00"), waitMs);

        // Stop by its shortcut, then back to the list by the Back shortcut.
        QVERIFY(press(QStringLiteral("ctrl+s")));
        QTRY_VERIFY_WITH_TIMEOUT(!session.isRecording.value(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_audio.recordStreamCount(), 0, waitMs);
        // The meeting is finished once its last save, with its length, is done.
        QTRY_VERIFY_WITH_TIMEOUT(!session.activeMeetingNoteId.value(), waitMs);
        QVERIFY(press(QStringLiteral("ctrl+bracketleft")));
        QTRY_VERIFY(!controller.navigationState().presentedMeetingID.value());
        auto* rows = window->findChild<MeetingRowsView*>();
        QVERIFY(rows);
        QTRY_VERIFY(rows->isVisible() && rows->rowRect(*meeting).isValid());

        // Back in the list, the list has the keyboard, on the meeting; Return opens it.
        QTRY_VERIFY(rows->hasFocus());
        QVERIFY(press(QStringLiteral("Return")));
        QTRY_COMPARE(controller.navigationState().presentedMeetingID.value(), meeting);
        MeetingView* screen = nullptr;
        QTRY_VERIFY((screen = window->findChild<MeetingView*>()) && screen->isVisible());

        const auto notes = DatabaseManager::shared().loadNotes();
        QVERIFY(notes);
        QCOMPARE(notes.value().size(), 1);
        const Note stored = notes.value().first();
        QCOMPARE(stored.id, *meeting);
        QVERIFY(stored.totalMeetingTime >= 1.0);
        QVERIFY(!stored.title.isEmpty());
        QTRY_COMPARE(screen->titleField().label().text(), stored.title);
        QVERIFY(screen->titleField().label().isVisible());
        faults = FocusRingPixels::stopsWithoutRing(FocusRing::color());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u", ")));

        // Back to the list, where F2 at once renames the selected meeting: type, Return.
        QVERIFY(press(QStringLiteral("ctrl+bracketleft")));
        QTRY_VERIFY(!controller.navigationState().presentedMeetingID.value());
        QTRY_VERIFY(rows->isVisible() && rows->hasFocus());
        QVERIFY(send(QStringLiteral("F2")));
        RenameMeetingView* sheet = nullptr;
        QTRY_VERIFY((sheet = window->findChild<RenameMeetingView*>()) && sheet->isVisible());
        auto* field = sheet->findChild<QLineEdit*>();
        QTRY_VERIFY(field->hasFocus() && field->selectedText() == field->text());
        QVERIFY(type(QStringLiteral("Quarterly review")));
        QTRY_COMPARE(field->text(), QStringLiteral("Quarterly review"));
        QVERIFY(press(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(DatabaseManager::shared().loadNotes().value().value(0).title ==
                                     QStringLiteral("Quarterly review"),
                                 waitMs);

        // Tab reaches the sidebar's tabs, Down and Space open the settings.
        auto* tabs = window->findChild<SidebarTabList*>();
        QVERIFY(tabs);
        QVERIFY(tabTo([&] { return tabs; }));
        QVERIFY(press(QStringLiteral("Down")));
        QCOMPARE(controller.navigationState().selectedSidebarItem.value(), Sidebar::NavigationItem::meetings);
        QVERIFY(press(QStringLiteral("space")));
        QTRY_COMPARE(controller.navigationState().selectedSidebarItem.value(), Sidebar::NavigationItem::settings);
        SettingsView* settings = nullptr;
        QTRY_VERIFY((settings = window->findChild<SettingsView*>()) && settings->isVisible());

        // A change in each settings pane, by keys alone: Tab to the pane's button and Space,
        // Tab to a control of the pane and change it; the settings file keeps it. A closed
        // picker steps to its neighbour by arrow, and stops at either end of its list.
        const struct {
            SettingsPane pane;
            const char* control;
            const char* keys;
            // The setting and the value the change must store, where the test knows them.
            QString setting = {};
            QString value = {};
        } changes[] = {
            {SettingsPane::recording, "chunkDurationPicker", "Down"},
            // Without an OpenAI key a fresh profile transcribes with Parakeet, the last engine.
            {SettingsPane::transcription, "enginePicker", "Up", QStringLiteral("transcriptionMethod"),
             TranscriptionMethods::rawValue(TranscriptionMethod::whisperKit)},
            {SettingsPane::ai, "providerPicker", "Down", QStringLiteral("selectedProvider"),
             APIProviders::rawValue(APIProvider::openRouter)},
            {SettingsPane::prompt, "promptEditor", nullptr},
            {SettingsPane::advanced, "automaticChecksToggle", "space"},
            {SettingsPane::general, "detectionToggle", "space"},
        };
        for (const auto& change : changes) {
            const QString pane = SettingsPanes::rawValue(change.pane);
            QVERIFY2(tabTo([&] { return settings->sidebar().button(change.pane); }), qPrintable(pane));
            QVERIFY(press(QStringLiteral("space")));
            QTRY_COMPARE(settings->selectedPane(), change.pane);
            const QString name = QString::fromLatin1(change.control);
            QVERIFY2(tabTo([&] { return visibleNamed(settings, name); }), qPrintable(name));
            const QJsonObject before = storedSettings();
            if (change.keys)
                QVERIFY(press(QString::fromLatin1(change.keys)));
            else
                QVERIFY(type(QStringLiteral("Keep it short. ")));
            QTRY_VERIFY2_WITH_TIMEOUT(storedSettings() != before, qPrintable(pane), waitMs);
            if (!change.setting.isEmpty())
                QTRY_COMPARE_WITH_TIMEOUT(storedSettings().value(change.setting).toString(), change.value, waitMs);
        }
        // Detection on a desktop without notifications says so; Return on its focused Later closes it.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()), waitMs);
        QVERIFY(send(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            storedSettings().value(QStringLiteral("defaultSystemPrompt")).toString().contains(QStringLiteral("Keep it short.")),
            waitMs);

        // Back to the meetings: Delete asks, and Return confirms.
        QVERIFY(tabTo([&] { return tabs; }));
        QVERIFY(press(QStringLiteral("Up")));
        QVERIFY(press(QStringLiteral("space")));
        QTRY_COMPARE(controller.navigationState().selectedSidebarItem.value(), Sidebar::NavigationItem::meetings);
        // The list is made anew for the tab.
        QTRY_VERIFY((rows = window->findChild<MeetingRowsView*>()) && rows->isVisible() && rows->rowRect(*meeting).isValid());
        QVERIFY(tabTo([&] { return rows; }));
        QVERIFY(send(QStringLiteral("Delete")));
        QMessageBox* alert = nullptr;
        QTRY_VERIFY((alert = window->findChild<QMessageBox*>()) && alert->isVisible());
        QTRY_VERIFY(alert->defaultButton() && alert->defaultButton()->hasFocus());
        QVERIFY(send(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(DatabaseManager::shared().loadNotes().value().isEmpty(), waitMs);
    }
};

int main(int argc, char** argv) {
    return DesktopRun::inThisProcess(argc, argv, QSize(800, 600), [&](AudioHarness& audio) {
        tst_KeyboardOnlyRun test(audio);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_KeyboardOnlyRun.moc"
