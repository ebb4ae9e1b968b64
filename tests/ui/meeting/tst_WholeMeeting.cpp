// A whole meeting from the window, as a user has it: the application on an X
// display with a window manager, recording speech (made by espeak-ng) from a
// private sound server, transcribing it on the device with the scripted speech
// model (which hears "Hello world." in anything), and writing its notes with
// Ollama played by the fake OpenAI-compatible server. Keys are pressed for
// real; the floating bar's buttons are clicked.
//
// The desktop comes first, as a user's session has it before the application:
// this program starts it (X display, window manager, session bus, a home of
// its own) and then runs the meeting in a child of itself on that desktop.
#include "app/AppController.h"
#include "app/ApplicationSetup.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "speech/SpeechTestSupport.h"
#include "store/MeetingsViewModel.h"
#include "support/AudioHarness.h"
#include "support/DesktopSession.h"
#include "support/FakeOpenAIServer.h"
#include "support/OwnedProcess.h"
#include "support/TemporaryHome.h"
#include "ui/components/AppButton.h"
#include "ui/meeting/ActiveMeetingFloatingBar.h"
#include "ui/meeting/FloatingBarIconButton.h"
#include "ui/meeting/GenerateNotesButton.h"
#include "ui/meeting/MarkdownEditorView.h"
#include "ui/meeting/MeetingTitleField.h"
#include "ui/meeting/TitleText.h"
#include "ui/meeting/MeetingView.h"
#include "ui/meeting/NotesEditor.h"
#include "ui/meeting/TranscriptOverlayList.h"
#include "ui/meeting/TranscriptOverlayPresenter.h"
#include "ui/meeting/TranscriptOverlayView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

constexpr int waitMs = 60000;
const QString notesFromTheAI = QStringLiteral("# Launch plan\n\n- Ship on Friday\n- Support gets the notes");

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(waitMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Presses keys in a window as the user does, through the X server.
bool press(QWidget& window, const QString& keys) {
    const QString id = QString::number(window.winId());
    return run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}) &&
           run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

// Plays a sound into a device of the sound server over and over, as someone
// talking all through the meeting.
class Talking {
public:
    Talking(AudioHarness& audio, QString sound, QString device)
        : m_audio(audio), m_sound(std::move(sound)), m_device(std::move(device)) {
        playAgain();
    }
    ~Talking() {
        m_stopped = true;
        if (m_playing) {
            m_playing->kill();
            m_playing->waitForFinished();
        }
    }

private:
    void playAgain() {
        if (m_stopped)
            return;
        m_playing.reset(m_audio.play(m_sound, m_device));
        QObject::connect(m_playing.get(), &QProcess::finished, m_playing.get(), [this] {
            QMetaObject::invokeMethod(
                qApp, [this] { playAgain(); }, Qt::QueuedConnection);
        });
    }

    AudioHarness& m_audio;
    QString m_sound;
    QString m_device;
    std::unique_ptr<QProcess> m_playing;
    bool m_stopped = false;
};

} // namespace

class tst_WholeMeeting : public QObject {
    Q_OBJECT
public:
    explicit tst_WholeMeeting(AudioHarness& audio) : m_audio(audio) {}

private:
    AudioHarness& m_audio;
    FakeOpenAIServer m_ollama;
    std::unique_ptr<AppController> m_app;
    // The meeting screen shown alone, while the meetings list does not yet open
    // meeting screens in the window (it shows one as its loader does).

    // The settings of a user who finished the onboarding: local Parakeet
    // transcription in 5 s chunks, notes from Ollama.
    void setUpLikeAUser() {
        UserDefaults& settings = UserDefaults::standard();
        settings.set(QStringLiteral("onboardingComplete"), true);
        settings.set(QStringLiteral("transcriptionMethod"), QStringLiteral("Parakeet (Local)"));
        settings.set(QStringLiteral("chunkDurationSeconds"), 5);
        settings.set(QStringLiteral("selectedProvider"), QStringLiteral("Ollama"));
        settings.set(QStringLiteral("ollamaBaseURL"), m_ollama.url(QStringLiteral("/v1")).toString());
        settings.set(QStringLiteral("ollamaModelName"), QStringLiteral("llama3"));
    }

    // The scripted Parakeet model where the application keeps its downloaded one.
    void installSpeechModel() {
        const QString fixtures = QDir::temp().filePath(QStringLiteral("speech-fixtures"));
        const QString generated = makeSpeechFixtures(fixtures);
        QVERIFY2(generated.isEmpty(), qPrintable(generated));
        const QDir model(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/BrindleQuorum/models/parakeet-tdt-0.6b-v3-int8"));
        QVERIFY(QDir().mkpath(model.path()));
        for (const QString& file : QDir(fixtures + QStringLiteral("/parakeet")).entryList(QDir::Files))
            QVERIFY(QFile::copy(fixtures + QStringLiteral("/parakeet/") + file, model.filePath(file)));
        QFile complete(model.filePath(QStringLiteral("download-complete")));
        QVERIFY(complete.open(QIODevice::WriteOnly));
    }

    // Ollama answers the notes first, then the title.
    void ollamaWritesNotesAndATitle() {
        m_ollama.script(QStringLiteral("/v1/chat/completions"),
                        FakeOpenAIServer::chatContent(notesFromTheAI));
        connect(&m_ollama, &FakeOpenAIServer::requestReceived, this, [this] {
            m_ollama.script(QStringLiteral("/v1/chat/completions"),
                            FakeOpenAIServer::chatContent(QStringLiteral("Launch planning")));
        });
    }

    MainWindow& window() const { return *m_app->window(); }
    RecordingViewModel& session() const { return RecordingViewModel::shared(); }

    // The screen of the meeting that is open.
    MeetingView* meetingScreen() { return window().findChild<MeetingView*>(); }

    ActiveMeetingFloatingBar* floatingBar() {
        MeetingView* screen = meetingScreen();
        return screen ? qobject_cast<ActiveMeetingFloatingBar*>(screen->floatingBar()) : nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_audio.isReady());
        setUpLikeAUser();
        installSpeechModel();
        ollamaWritesNotesAndATitle();
    }

    void aMeetingFromTheStartToItsNotes() {
        m_app = std::make_unique<AppController>(CompositionRoot::shared().services());
        m_app->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        // The content, and with it the menus' shortcuts, comes on the turn after the first paint.
        QTRY_VERIFY(m_app->isShowingMainContent());
        Talking speaker(m_audio, m_audio.speech(QStringLiteral("We agreed to ship the launch on Friday.")),
                        QStringLiteral("bq_speakers"));
        Talking me(m_audio, m_audio.speech(QStringLiteral("Support gets the notes on Thursday.")),
                   QStringLiteral("bq_mic_feed"));

        // Ctrl+R starts a meeting: its screen opens with the bar, which shows "Recording" and the clock.
        QVERIFY(press(window(), QStringLiteral("ctrl+r")));
        QTRY_VERIFY_WITH_TIMEOUT(session().isRecording(), waitMs);
        const QUuid meeting = *session().activeMeetingNoteId();
        QTRY_VERIFY(floatingBar());
        ActiveMeetingFloatingBar& bar = *floatingBar();
        QTRY_COMPARE(bar.statusLabel().text(), QStringLiteral("Recording"));
        QTRY_VERIFY_WITH_TIMEOUT(bar.timeLabel().text() >= QStringLiteral("00:02"), 10000);
        QVERIFY(!bar.generateButton().isEnabled());
        QCOMPARE(bar.generateButton().text(), QStringLiteral("Pause to generate"));

        // Ctrl+T opens the live transcript, where the speech arrives; "Done" closes it.
        QVERIFY(press(window(), QStringLiteral("ctrl+t")));
        QTRY_VERIFY(bar.showTranscript());
        TranscriptOverlayView& overlay = *bar.transcriptOverlay().overlay();
        QTRY_VERIFY_WITH_TIMEOUT(overlay.list().toPlainText().contains(QStringLiteral("Hello world.")),
                                 waitMs);
        QCOMPARE(overlay.transcriptStatus(), QStringLiteral("Live"));
        QTest::mouseClick(&overlay.doneButton(), Qt::LeftButton);
        QTRY_VERIFY(!bar.showTranscript());

        // Mute and unmute the microphone from the bar.
        QTest::mouseClick(&bar.microphoneButton(), Qt::LeftButton);
        QTRY_VERIFY(session().isMicMuted());
        QTRY_COMPARE(bar.microphoneButton().accessibilityLabel(), QStringLiteral("Unmute microphone"));
        QTest::mouseClick(&bar.microphoneButton(), Qt::LeftButton);
        QTRY_VERIFY(!session().isMicMuted());

        // Pausing holds the clock and unlocks "Generate notes"; resuming locks it again.
        QTest::mouseClick(&bar.pauseResumeButton(), Qt::LeftButton);
        QTRY_COMPARE(bar.statusLabel().text(), QStringLiteral("Paused"));
        QTRY_VERIFY(bar.generateButton().isEnabled());
        QCOMPARE(bar.generateButton().text(), QStringLiteral("Generate notes"));
        const QString held = bar.timeLabel().text();
        // Longer than a second: a running clock would have moved.
        QTest::qWait(1500);
        QCOMPARE(bar.timeLabel().text(), held);
        QTest::mouseClick(&bar.pauseResumeButton(), Qt::LeftButton);
        QTRY_COMPARE(bar.statusLabel().text(), QStringLiteral("Recording"));
        QTRY_VERIFY(!bar.generateButton().isEnabled());

        // Pause again and let "Generate notes" finish the meeting: the transcript is
        // finalized, the notes are generated, the meeting is saved.
        QTest::mouseClick(&bar.pauseResumeButton(), Qt::LeftButton);
        QTRY_VERIFY(bar.generateButton().isEnabled());
        bool finalized = false;
        bool generated = false;
        const Subscription finalizing = session().isWaitingForTranscription.subscribe(
            [&finalized](bool waiting) { finalized = finalized || waiting; });
        const Subscription generating = session().isGeneratingAISummary.subscribe(
            [&generated](bool busy) { generated = generated || busy; });
        QTest::mouseClick(&bar.generateButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!session().activeMeetingNoteId(), waitMs);
        QVERIFY(finalized);
        QVERIFY(generated);

        // The meeting screen shows the AI notes and the generated title; the bar is gone.
        MeetingView& screen = *meetingScreen();
        QTRY_VERIFY(!screen.floatingBar());
        QTRY_COMPARE(screen.aiSummaryEditor().view().toPlainText(), notesFromTheAI);
        QTRY_COMPARE(screen.titleField().label().text(), QStringLiteral("Launch planning"));

        // The note is in the list, with its transcript, and search finds it.
        MeetingsViewModel& list = *m_app->meetingsViewModel();
        const auto listed = [&list, &meeting] {
            const auto& shown = list.filteredMeetings();
            return std::any_of(shown.begin(), shown.end(),
                               [&](const Note& note) { return note.id == meeting; });
        };
        QTRY_VERIFY(listed());
        const auto saved = std::find_if(list.meetings().begin(), list.meetings().end(),
                                        [&](const Note& note) { return note.id == meeting; });
        QVERIFY(saved->rawTranscript.contains(QStringLiteral("Hello world.")));
        QCOMPARE(saved->formattedNotes, notesFromTheAI);
        const auto search = [&list, &listed](const QString& query) {
            list.search(query);
            return QTest::qWaitFor([&] { return !list.isSearching(); }) && listed();
        };
        QVERIFY(search(QStringLiteral("transcript:hello")));
        QVERIFY(search(QStringLiteral("Launch planning")));
        QVERIFY(!search(QStringLiteral("transcript:giraffe")));
    }

    void cleanupTestCase() {
        m_app.reset();
    }
};

namespace {
const char* onTheDesktop = "BQ_WHOLE_MEETING_ON_DESKTOP";

// Starts the desktop and runs this program again on it; returns its exit code.
int runOnADesktop(int argc, char** argv) {
    QCoreApplication launcher(argc, argv);
    // The test services' bus, whose keyring is unlocked: the application reads its keys there.
    const QString servicesBus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    TemporaryHome home;
    // A desktop with room for the window's own sizes.
    DesktopSession desktop(DesktopSession::display, QSize(1920, 1200));
    if (!desktop.failure().isEmpty()) {
        fprintf(stderr, "No desktop for the meeting: %s\n", qPrintable(desktop.failure()));
        return 1;
    }
    OwnedProcess meeting;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(onTheDesktop), QStringLiteral("1"));
    if (!servicesBus.isEmpty())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), servicesBus);
    meeting.setProcessEnvironment(environment);
    meeting.setProcessChannelMode(QProcess::ForwardedChannels);
    meeting.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    if (!meeting.waitForFinished(-1) || meeting.exitStatus() != QProcess::NormalExit)
        return 1;
    return meeting.exitCode();
}
} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet(onTheDesktop))
        return runOnADesktop(argc, argv);
    // The speech engine's model downloads fail at once instead of going to the internet.
    qputenv("BQ_MODEL_HUB_URL", "http://127.0.0.1:9");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    AudioHarness audio;
    ApplicationSetup::prepare();
    CompositionRoot services;
    tst_WholeMeeting test(audio);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WholeMeeting.moc"
