// A quit while a stopped meeting's last chunk is still with the speech engine,
// on a real desktop: the application object as the program builds it, on a
// private X display (1366 x 768) with a window manager and sound server, the
// real engine held by the test until it lets it answer. The window says that
// the program ends once the meeting's last words are saved, and the quit's
// limit, while the stop's own wait still runs and over whichever screen is
// up; the notice goes once the quit ends. A quit with nothing to wait for
// says nothing. The quit ends the application's event loop as it ends the
// program's.
#include "DesktopCommands.h"
#include "DesktopRun.h"
#include "MenuItem.h"
#include "ProgramSpeech.h"

#include "app/AppController.h"
#include "app/ApplicationQuit.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "app/QuitNotice.h"
#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "platform/Subscription.h"
#include "platform/TerminationSignalWatcher.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "speech/SpeechTestSupport.h"
#include "support/AudioHarness.h"
#include "ui/components/Toast.h"
#include "ui/meeting/AIGenerationStatusView.h"
#include "ui/meeting/MeetingView.h"
#include "ui/settings/SettingsView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace std::chrono_literals;

namespace {

constexpr int waitMs = 60000;

// What the window showed of the quit's notice, sampled while the quit ran.
struct NoticeSeen {
    // Seconds from the quit's request to the notice's first showing; -1 for never.
    double firstAt = -1;
    QString text;
    // The stopped meeting's finish still ran when the notice first showed.
    bool whileFinishing = false;
    // Each time it showed: inside the screen's available area and not covered
    // by another widget of the window.
    bool alwaysOnScreen = true;
    bool alwaysOnTop = true;
    // Seconds from the request to the last sample that showed it.
    double lastAt = -1;
    // Once shown, it was gone while the quit still ran: before the quit
    // withdrew it as it ended the event loop (the loop may still run out its
    // current turn after that, which a loaded machine stretches).
    bool hidBeforeTheEnd = false;
    // How often it was shown, however briefly.
    int shows = 0;
};

// Samples the window's quit notice every 50 ms while it lives.
class NoticeWatch : public QObject {
public:
    NoticeWatch(const MainWindow& window, const RecordingViewModel& session, const QElapsedTimer& sinceQuit)
        : m_window(window), m_session(session), m_sinceQuit(sinceQuit) {
        if (auto* notice = m_window.findChild<QuitNotice*>())
            notice->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, [this] { sample(); });
        m_timer.start(50);
        // The quit's end withdraws the notice and ends the event loop in one go.
        connect(&ApplicationQuit::progress(), &ApplicationQuit::Progress::waiting, this,
                [this](const QString& text) { m_withdrawn = text.isEmpty(); });
    }
    const NoticeSeen& seen() const { return m_seen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            ++m_seen.shows;
        return QObject::eventFilter(watched, event);
    }

private:
    void sample() {
        const auto* notice = m_window.findChild<QuitNotice*>();
        if (!notice || !m_sinceQuit.isValid())
            return;
        if (!notice->isVisible()) {
            m_seen.hidBeforeTheEnd |= m_seen.firstAt >= 0 && !m_withdrawn;
            return;
        }
        const double at = m_sinceQuit.elapsed() / 1000.0;
        if (m_seen.firstAt < 0) {
            m_seen.firstAt = at;
            m_seen.text = notice->text();
            m_seen.whileFinishing = m_session.isFinishing();
        }
        m_seen.lastAt = at;
        const QRect shown(notice->mapToGlobal(QPoint(0, 0)), notice->size());
        m_seen.alwaysOnScreen &= m_window.screen()->availableGeometry().contains(shown) &&
                                 m_window.geometry().contains(shown) && notice->height() > 0;
        const QWidget* underCentre = QApplication::widgetAt(shown.center());
        m_seen.alwaysOnTop &= underCentre && (underCentre == notice || notice->isAncestorOf(underCentre));
    }

    const MainWindow& m_window;
    const RecordingViewModel& m_session;
    const QElapsedTimer& m_sinceQuit;
    QTimer m_timer;
    NoticeSeen m_seen;
    bool m_withdrawn = false;
};

// What the toasts on the window say.
QStringList toasts(const MainWindow& window) {
    QStringList said;
    for (const Toast* toast : window.findChildren<Toast*>())
        if (toast->isPresented() && toast->isVisible())
            said.append(toast->message());
    return said;
}

bool pressIn(const MainWindow& window, const QString& keys) {
    return DesktopCommands::pressKeys(QString::number(window.winId()), keys);
}

} // namespace

class tst_QuitNoticeRun : public QObject {
    Q_OBJECT
public:
    tst_QuitNoticeRun(AudioHarness& audio, const QString& hold) : m_audio(audio), m_hold(hold) {}

private:
    AudioHarness& m_audio;
    const QString m_hold;
    QTemporaryDir m_fixtures;
    QString m_speech;
    std::unique_ptr<AppController> m_app;

    RecordingViewModel& session() { return CompositionRoot::shared().session(); }

    // Shows the window with its main content and menus.
    bool showWindow() {
        m_app = std::make_unique<AppController>(CompositionRoot::shared().services());
        m_app->showWindow();
        return QTest::qWaitForWindowExposed(m_app->window()) &&
               QTest::qWaitFor([&] { return menuItem(*m_app->window(), QStringLiteral("Quick Note")); }, waitMs);
    }

    // Records a few seconds of a meeting, then stops it with Ctrl+S, the
    // engine holding its last chunk: the meeting is finishing.
    void recordAndStop(const MainWindow& window) {
        NotificationCenter::defaultCenter().post(CommandNames::StartRecordingCommand);
        QTRY_VERIFY2_WITH_TIMEOUT(session().isRecording(),
                                  qPrintable(session().userFeedbackMessage().value_or(QString())), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(session().recordingTimeString() >= QStringLiteral("00:03"), waitMs);
        QVERIFY(pressIn(window, QStringLiteral("ctrl+s")));
        QTRY_VERIFY_WITH_TIMEOUT(!session().isRecording() && session().isFinishing(), waitMs);
    }

    // Runs the application's event loop from `quit` to the quit's end, as the
    // program's main loop runs; false when the quit never ended it.
    bool runQuit(const std::function<void()>& quit) {
        QTimer::singleShot(0, m_app.get(), quit);
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(60s);
        return QCoreApplication::exec() == 0;
    }

private slots:
    void initTestCase() {
        const QString generated = makeSpeechFixtures(m_fixtures.path());
        QVERIFY2(generated.isEmpty(), qPrintable(generated));
        m_speech = m_audio.speech(QStringLiteral("We agreed to ship the launch on Friday. ").repeated(4));
        QVERIFY(!m_speech.isEmpty());
        QVERIFY(ProgramSpeech::installModel(QDir::homePath(), m_fixtures.path()));
        UserDefaults::standard().set(QStringLiteral("onboardingComplete"), true);
        UserDefaults::standard().set(QStringLiteral("transcriptionMethod"),
                                     QStringLiteral("Parakeet (Local)"));
    }

    void cleanup() {
        QFile::remove(m_hold);
        m_app.reset();
    }

    // Nothing recording, finishing or owed: the quit ends at once, without a word.
    void aQuitWithNothingToWaitForSaysNothing() {
        QVERIFY(showWindow());
        QElapsedTimer sinceQuit;
        NoticeWatch watch(*m_app->window(), session(), sinceQuit);
        QVERIFY(runQuit([&] {
            sinceQuit.start();
            QVERIFY(pressIn(*m_app->window(), QStringLiteral("ctrl+q")));
        }));
        QCOMPARE(watch.seen().shows, 0);
    }

    void aQuitThatWaitsSaysSoAtOnce_data() {
        QTest::addColumn<int>("chunkSeconds");
        QTest::addColumn<bool>("overSettings");
        QTest::addColumn<QString>("quit");
        QTest::addColumn<int>("limitSeconds");
        QTest::newRow("Ctrl+Q, 30 s chunks") << 30 << false << QStringLiteral("ctrl+q") << 15;
        QTest::newRow("Ctrl+Q, 5 s chunks") << 5 << false << QStringLiteral("ctrl+q") << 15;
        QTest::newRow("the Quit menu over the settings") << 30 << true << QStringLiteral("menu") << 15;
        QTest::newRow("logout over the settings") << 30 << true << QStringLiteral("SIGTERM") << 8;
    }
    void aQuitThatWaitsSaysSoAtOnce() {
        QFETCH(int, chunkSeconds);
        QFETCH(bool, overSettings);
        QFETCH(QString, quit);
        QFETCH(int, limitSeconds);
        UserDefaults::standard().set(QStringLiteral("chunkDurationSeconds"), chunkSeconds);
        QVERIFY(QFile(m_hold).open(QIODevice::WriteOnly));
        QVERIFY(showWindow());
        MainWindow& window = *m_app->window();
        // As the program's entry wires a desktop's ending signals.
        const TerminationSignalWatcher endingSignals(
            [this](int) { ApplicationQuit::request(session(), ApplicationQuit::signalLimit); });
        QVERIFY(endingSignals.isWatching());

        std::unique_ptr<QProcess> talking(m_audio.play(m_speech, QStringLiteral("bq_mic_feed")));
        const auto stopTalking = qScopeGuard([&talking] {
            talking->kill();
            talking->waitForFinished();
        });
        recordAndStop(window);
        if (QTest::currentTestFailed())
            return;

        // The stop wrote no notes and promises none.
        auto* meeting = window.findChild<MeetingView*>();
        QVERIFY(meeting);
        QTRY_VERIFY(meeting->generationStatus());
        QCOMPARE(meeting->generationStatus()->title(), QStringLiteral("Finalizing transcript"));
        QCOMPARE(meeting->generationStatus()->progress(), QStringLiteral("Transcribing the last words..."));
        if (overSettings) {
            m_app->selectSidebarItem(Sidebar::NavigationItem::settings);
            QTRY_VERIFY(window.findChild<SettingsView*>() && window.findChild<SettingsView*>()->isVisible());
        }

        // Half a second after the stop, while the engine still holds the last chunk.
        QTest::qWait(500);
        QVERIFY(session().isFinishing());
        QElapsedTimer sinceQuit;
        NoticeWatch watch(window, session(), sinceQuit);
        // Once the notice has been read for a while, the engine answers.
        QTimer release;
        connect(&release, &QTimer::timeout, [&] {
            if (watch.seen().firstAt >= 0 && sinceQuit.elapsed() / 1000.0 > watch.seen().firstAt + 2.0)
                QFile::remove(m_hold);
        });
        release.start(100);
        QVERIFY(runQuit([&] {
            sinceQuit.start();
            if (quit == QLatin1String("ctrl+q"))
                QVERIFY(pressIn(window, quit));
            else if (quit == QLatin1String("menu"))
                menuItem(window, QStringLiteral("Quit BrindleQuorum"))->trigger();
            else
                ::raise(SIGTERM);
        }));
        const double ended = sinceQuit.elapsed() / 1000.0;
        const NoticeSeen& seen = watch.seen();
        qInfo("%s: the notice showed %.2f s after the quit, until %.2f s; the quit ended after %.2f s: \"%s\"",
              QTest::currentDataTag(), seen.firstAt, seen.lastAt, ended, qPrintable(seen.text));

        QVERIFY2(seen.firstAt >= 0, "the window never said the quit waits");
        // Said while the stop's own wait for the last chunk still ran, not once it was over.
        QVERIFY(seen.whileFinishing);
        QCOMPARE(seen.text, QStringLiteral("Quitting once the meeting's last words are saved (at most %1 s). "
                                           "Anything still left then is transcribed at the next start.")
                                .arg(limitSeconds));
        QVERIFY(seen.alwaysOnScreen);
        QVERIFY(seen.alwaysOnTop);
        // It stayed until the quit ended, and went with it.
        QVERIFY(!seen.hidBeforeTheEnd);
        QVERIFY(window.findChild<QuitNotice*>()->isHidden());
    }

    // Ctrl+R while a quit waits for a stopped meeting's last words starts
    // nothing: the user reads why, the quit ends as it would have, and no
    // recording runs when it does.
    void aStartWhileTheQuitWaitsIsRefused() {
        UserDefaults::standard().set(QStringLiteral("chunkDurationSeconds"), 30);
        QVERIFY(QFile(m_hold).open(QIODevice::WriteOnly));
        QVERIFY(showWindow());
        MainWindow& window = *m_app->window();
        recordAndStop(window);
        if (QTest::currentTestFailed())
            return;
        int recordings = 0;
        const Subscription counted =
            session().isRecording.subscribe([&](bool recording) { recordings += recording; });

        QElapsedTimer sinceQuit;
        NoticeWatch watch(window, session(), sinceQuit);
        bool pressed = false;
        QStringList toldAfterThePress;
        // Ctrl+R 1.5 s after the notice showed; the engine answers 2 s later.
        QTimer steps;
        connect(&steps, &QTimer::timeout, [&] {
            const double at = sinceQuit.elapsed() / 1000.0;
            if (watch.seen().firstAt < 0)
                return;
            if (!pressed && at > watch.seen().firstAt + 1.5) {
                pressed = true;
                QVERIFY(pressIn(window, QStringLiteral("ctrl+r")));
            }
            if (pressed && toldAfterThePress.isEmpty())
                toldAfterThePress = toasts(window);
            if (pressed && at > watch.seen().firstAt + 3.5)
                QFile::remove(m_hold);
        });
        steps.start(100);
        QVERIFY(runQuit([&] {
            sinceQuit.start();
            QVERIFY(pressIn(window, QStringLiteral("ctrl+q")));
        }));
        qInfo("Ctrl+R during the quit's wait: \"%s\"; the quit ended after %.2f s",
              qPrintable(toldAfterThePress.join(" | ")), sinceQuit.elapsed() / 1000.0);
        QVERIFY(pressed);
        QCOMPARE(toldAfterThePress,
                 QStringList{QStringLiteral("Recording did not start, because BrindleQuorum is quitting. Open "
                                            "BrindleQuorum again once it has quit to record a new meeting.")});
        QCOMPARE(recordings, 0);
        QVERIFY(!session().isRecording());
        QVERIFY(!session().isStartingMeeting());
        QVERIFY(window.findChild<QuitNotice*>()->isHidden());
    }
};

int main(int argc, char** argv) {
    // The engine is chosen as the application's services are made, before the test runs.
    const QTemporaryDir engine;
    const QString hold = engine.filePath(QStringLiteral("hold"));
    if (!ProgramSpeech::wrapWorker(engine.path(), QStringLiteral(BQ_HELD_WORKER_SCRIPT), {hold}))
        return 1;
    return DesktopRun::inThisProcess(argc, argv, QSize(1366, 768), [&](AudioHarness& audio) {
        tst_QuitNoticeRun test(audio, hold);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_QuitNoticeRun.moc"
