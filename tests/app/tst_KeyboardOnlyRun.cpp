// A keyboard-only user on a real desktop: the application object as the
// program builds it, on a private X display with a window manager and sound
// server and a fresh home, driven by real key presses alone. The first run is
// walked through with Tab, Space and Return; then a meeting is recorded,
// stopped and opened again from the list, and the sidebar opens the settings.
#include "DesktopRun.h"

#include "app/AppController.h"
#include "app/MainWindow.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "support/AudioHarness.h"
#include "ui/components/AppButton.h"
#include "ui/meeting/MeetingTitleField.h"
#include "ui/meeting/MeetingView.h"
#include "ui/meeting/TitleText.h"
#include "ui/meetings/MeetingRowsView.h"
#include "ui/navigation/NavigationState.h"
#include "ui/onboarding/OnboardingCoordinator.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/SidebarTabList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int waitMs = 30000;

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
        AppController controller;
        controller.showWindow();
        MainWindow* window = controller.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                         QString::number(window->winId())}));
        QTRY_VERIFY(QApplication::activeWindow() == window);
        QTRY_VERIFY(window->findChild<OnboardingView*>());
        auto* onboarding = window->findChild<OnboardingView*>();
        const auto step = [onboarding] { return onboarding->coordinator().currentStep.value(); };

        // Welcome: Tab to its button, Space presses it.
        QCOMPARE(step(), OnboardingStep::welcome);
        QVERIFY(tabTo([&] { return visibleNamed(onboarding->stepView(), QStringLiteral("welcomeButton")); }));
        QVERIFY(press(QStringLiteral("space")));
        QTRY_VERIFY(step() != OnboardingStep::welcome);

        // The sound server has a microphone and speakers, so the permissions
        // step lets the footer's button on; the AI step is skipped with it too.
        while (step() == OnboardingStep::permissions || step() == OnboardingStep::apiKey) {
            const OnboardingStep before = step();
            QTRY_VERIFY_WITH_TIMEOUT(onboarding->primaryButton()->isEnabled(), waitMs);
            QVERIFY(tabTo([&] { return onboarding->primaryButton(); }));
            QVERIFY(press(QStringLiteral("space")));
            QTRY_VERIFY(step() != before);
        }

        // Completion: Return is the footer's shortcut.
        QCOMPARE(step(), OnboardingStep::completion);
        QCOMPARE(onboarding->primaryButton()->text(), QStringLiteral("Get Started"));
        QVERIFY(press(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(controller.isShowingMainContent(), waitMs);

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

        // Tab into the list puts the keyboard on the meeting; Return opens it.
        QVERIFY(tabTo([&] { return rows; }));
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

        // Back to the list; Tab reaches the sidebar's tabs, Down and Space open the settings.
        QVERIFY(press(QStringLiteral("ctrl+bracketleft")));
        QTRY_VERIFY(!controller.navigationState().presentedMeetingID.value());
        auto* tabs = window->findChild<SidebarTabList*>();
        QVERIFY(tabs);
        QVERIFY(tabTo([&] { return tabs; }));
        QVERIFY(press(QStringLiteral("Down")));
        QCOMPARE(controller.navigationState().selectedSidebarItem.value(), Sidebar::NavigationItem::meetings);
        QVERIFY(press(QStringLiteral("space")));
        QTRY_COMPARE(controller.navigationState().selectedSidebarItem.value(), Sidebar::NavigationItem::settings);
    }
};

int main(int argc, char** argv) {
    return DesktopRun::inThisProcess(argc, argv, QSize(800, 600), [&](AudioHarness& audio) {
        tst_KeyboardOnlyRun test(audio);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_KeyboardOnlyRun.moc"
