// The window on a laptop's screen: on an X display of the size BQ_TEST_SCREEN
// names (such as 1366x768, 2732x1536 with QT_SCALE_FACTOR=2, or 1920x1080 with
// QT_SCALE_FACTOR=1.5) with a window manager, the onboarding and the main
// window, maximised, lie wholly on the screen and can be made shorter than it,
// and so does every button in them, the running meeting's floating bar
// included, whatever the meeting's title; each onboarding step, settings pane
// and the meeting screen show without a scroll bar of the window's own.
#include "AppTestbed.h"

#include "app/AppController.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "session/DeviceLossNotice.h"
#include "session/RecordingViewModel.h"
#include "transcription/TranscriptionResult.h"
#include "support/DesktopSession.h"
#include "support/FakeOpenAIServer.h"
#include "support/TemporaryHome.h"
#include "ai/APIProvider.h"
#include "ai/OpenAIManager.h"
#include "ui/meeting/AIGenerationStatusView.h"
#include "ui/meeting/ActiveMeetingFloatingBar.h"
#include "ui/meeting/FloatingBarIconButton.h"
#include "ui/meeting/MeetingTitleField.h"
#include "ui/meeting/MeetingView.h"
#include "ui/meeting/TitleText.h"
#include "ui/meeting/TranscriptOverlayPopup.h"
#include "ui/meeting/TranscriptOverlayPresenter.h"
#include "ui/meeting/TranscriptOverlayView.h"
#include "ui/components/AppButton.h"
#include "ui/components/NoticeBanner.h"
#include "ui/onboarding/OnboardingCoordinator.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/SettingsPane.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/SidebarView.h"

#include "ui/meeting/LongTitles.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

Q_DECLARE_METATYPE(OnboardingStep)
Q_DECLARE_METATYPE(SettingsPane)

namespace {

QSize screenSize() {
    const QStringList parts = qEnvironmentVariable("BQ_TEST_SCREEN", QStringLiteral("1366x768")).split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize(1366, 768);
}

QRect onScreen(const QWidget& widget) {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

} // namespace

class tst_WindowFit : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppTestbed> m_bed;
    std::unique_ptr<AppController> m_app;

    MainWindow& window() { return *m_app->window(); }
    QRect available() { return window().screen()->availableGeometry(); }
    // Whether `area`, in logical pixels, lies on the screen's available area.
    // Above 100 % Qt rounds the window manager's device pixels to logical ones,
    // each position and size on its own: a window maximised at 200 % below a
    // title bar of odd height, which ends on the screen's last device pixel,
    // reads as reaching one logical pixel past the screen's edge.
    bool isOnScreen(const QRect& area) {
        const int rounding = window().devicePixelRatioF() > 1 ? 1 : 0;
        return available().marginsAdded(QMargins(rounding, rounding, rounding, rounding)).contains(area);
    }

    void startApp(bool onboarded) {
        UserDefaults::standard().set(QStringLiteral("onboardingComplete"), onboarded);
        m_app = std::make_unique<AppController>(m_bed->services());
        m_app->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window()));
        QTRY_VERIFY(m_app->isSceneBuilt());
        // Framed by the window manager.
        QTRY_VERIFY(window().frameGeometry() != window().geometry());
    }

    // The window, its smallest size and each visible button lie on the screen.
    void verifyFits() {
        QTRY_VERIFY2(isOnScreen(window().geometry()),
                     qPrintable(QStringLiteral("window %1,%2 %3x%4 on a screen of %5x%6")
                                    .arg(window().geometry().x())
                                    .arg(window().geometry().y())
                                    .arg(window().geometry().width())
                                    .arg(window().geometry().height())
                                    .arg(available().width())
                                    .arg(available().height())));
        const QSize frame = window().frameGeometry().size() - window().geometry().size();
        QVERIFY(window().minimumWidth() + frame.width() <= available().width());
        // The user can make the window shorter than the screen.
        QVERIFY2(window().minimumHeight() + frame.height() < available().height(),
                 qPrintable(QStringLiteral("at least %1 high with its frame on a screen %2 high")
                                .arg(window().minimumHeight() + frame.height())
                                .arg(available().height())));
        QString cut;
        QTRY_VERIFY2((cut = cutButton(*window().centralWidget())).isEmpty(), qPrintable(cut));
    }

    // The first visible button in `root` that is not drawn whole, inside the
    // window and on the screen; "" when there is none.
    QString cutButton(QWidget& root) {
        const QRect client(window().mapToGlobal(QPoint(0, 0)), window().size());
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->size().isEmpty())
                continue;
            const QRect shown = button->visibleRegion().boundingRect();
            if (!client.contains(onScreen(*button)) || !isOnScreen(onScreen(*button)) ||
                shown != button->rect())
                return QStringLiteral("%1 shows %2x%3 of %4x%5")
                    .arg(button->text().isEmpty() ? button->toolTip() : button->text())
                    .arg(shown.width())
                    .arg(shown.height())
                    .arg(button->width())
                    .arg(button->height());
        }
        return {};
    }

    // Starts a meeting from the menu's command; its screen's floating bar once it shows.
    ActiveMeetingFloatingBar* startMeeting() {
        NotificationCenter::defaultCenter().post(CommandNames::StartRecordingCommand);
        if (!QTest::qWaitFor([this] { return m_bed->session().isRecording(); }, 20000))
            return nullptr;
        ActiveMeetingFloatingBar* bar = nullptr;
        (void)QTest::qWaitFor([&] { return (bar = window().findChild<ActiveMeetingFloatingBar*>()) && bar->isVisible(); });
        return bar && bar->isVisible() ? bar : nullptr;
    }

    void finishMeeting() {
        std::optional<bool> finished;
        m_bed->session().finishMeeting(false, [&finished](bool done) { finished = done; });
        QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 20000);
    }

    // A maximised window fills the screen's available area.
    void maximise() {
        window().showMaximized();
        QTRY_VERIFY(window().isMaximized());
        // Some window managers keep a maximised window's thin borders just off the screen.
        QTRY_COMPARE(window().geometry().width(), available().width());
    }

private slots:
    void initTestCase() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->size() * screen->devicePixelRatio(), screenSize());
        m_bed = std::make_unique<AppTestbed>();
    }

    void cleanup() {
        m_bed->finishAnyMeeting();
        m_app.reset();
        UserDefaults::standard().remove(QStringLiteral("onboardingComplete"));
    }

    void theOnboardingFits() {
        startApp(false);
        verifyFits();
        maximise();
        verifyFits();
    }

    void theMainWindowFits() {
        startApp(true);
        verifyFits();
        maximise();
        verifyFits();
        // The sidebar and the detail column share the width the screen has.
        const auto shownSidebar = [this]() -> SidebarView* {
            for (auto* sidebar : window().findChildren<SidebarView*>())
                if (sidebar->isVisible())
                    return sidebar;
            return nullptr;
        };
        QTRY_VERIFY(shownSidebar());
        QVERIFY(isOnScreen(onScreen(*shownSidebar())));
    }

    // Each onboarding step shows its controls without a scroll bar, whichever
    // provider the AI step offers, maximised or not.
    void theOnboardingStepsFitWithoutScrolling_data() {
        QTest::addColumn<OnboardingStep>("step");
        QTest::addColumn<QString>("provider");
        QTest::newRow("permissions") << OnboardingStep::permissions << QStringLiteral("OpenAI");
        for (const QString provider : {"OpenAI", "OpenRouter", "Apple Intelligence", "LM Studio", "Ollama"})
            QTest::addRow("AI step, %s", qPrintable(provider)) << OnboardingStep::apiKey << provider;
        QTest::newRow("completion") << OnboardingStep::completion << QStringLiteral("OpenAI");
    }
    void theOnboardingStepsFitWithoutScrolling() {
        QFETCH(OnboardingStep, step);
        QFETCH(QString, provider);
        startApp(false);
        OnboardingView* onboarding = nullptr;
        QTRY_VERIFY((onboarding = window().findChild<OnboardingView*>()));
        OpenAIManager& providers = onboarding->coordinator().openAIManager();
        const APIProvider before = providers.selectedProvider();
        providers.selectedProvider = *APIProviders::parse(provider);
        onboarding->coordinator().goToStep(step);
        for (const bool maximised : {false, true}) {
            if (maximised)
                maximise();
            QTRY_COMPARE(onboarding->coordinator().currentStep(), step);
            verifyFits();
            verifyNoScrollBar(*onboarding);
            if (QTest::currentTestFailed())
                break;
        }
        providers.selectedProvider = before;
    }

    // Each settings pane fits the column: the pane itself may scroll, never
    // the screen as a whole with its list of panes.
    void theSettingsPanesFitWithoutAnOuterScrollBar_data() {
        QTest::addColumn<SettingsPane>("pane");
        for (const SettingsPane pane : SettingsPanes::all())
            QTest::newRow(qPrintable(SettingsPanes::rawValue(pane))) << pane;
    }
    void theSettingsPanesFitWithoutAnOuterScrollBar() {
        QFETCH(SettingsPane, pane);
        startApp(true);
        requestSettingsPane(pane, UserDefaults::standard(), NotificationCenter::defaultCenter());
        SettingsView* settings = nullptr;
        QTRY_VERIFY((settings = window().findChild<SettingsView*>()) && settings->isVisible());
        QTRY_COMPARE(settings->selectedPane(), pane);
        auto* column = window().findChild<QScrollArea*>(QStringLiteral("DetailScroll"));
        QVERIFY(column);
        for (const bool maximised : {false, true}) {
            if (maximised)
                maximise();
            verifyFits();
            QTRY_COMPARE(settings->height(), column->viewport()->height());
            verifyNoScrollBar(*window().centralWidget(), settings);
            if (QTest::currentTestFailed())
                break;
        }
    }

    // The meeting screen while the AI writes the notes, with its status card
    // and the floating bar, fits the column without a scroll bar of its own.
    void theMeetingWhileAIThinksFitsWithoutScrolling() {
        startApp(true);
        QVERIFY(startMeeting());
        FakeOpenAIServer& server = m_bed->meeting.server;
        server.script(QStringLiteral("/v1/chat/completions"), FakeOpenAIServer::held());
        std::optional<bool> finished;
        m_bed->session().finishMeeting(true, [&finished](bool done) { finished = done; });
        MeetingView* screen = window().findChild<MeetingView*>();
        AIGenerationStatusView* status = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((status = screen->findChild<AIGenerationStatusView*>()) && status->isVisible() &&
                                     status->title() == QStringLiteral("AI is thinking"),
                                 20000);
        for (const bool maximised : {false, true}) {
            if (maximised)
                maximise();
            verifyFits();
            verifyNoScrollBar(*window().centralWidget(), screen);
            if (QTest::currentTestFailed())
                break;
        }
        // The provider answers the notes, then the title.
        int answered = 0;
        for (const QString& answer : {QStringLiteral("# Notes"), QStringLiteral("Planning")}) {
            QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() > answered || finished, 20000);
            if (finished)
                break;
            QVERIFY(server.answerHeld(FakeOpenAIServer::chatContent(answer)));
            ++answered;
        }
        QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 20000);
    }

    // The meeting screen's floating bar, over the testbed's session on the
    // test's sound server: the controller and the screens record through it.
    void theRunningMeetingsFloatingBarIsWhollyOnScreen() {
        startApp(true);
        maximise();
        ActiveMeetingFloatingBar* bar = startMeeting();
        QVERIFY(bar);
        QTRY_COMPARE(bar->visibleRegion().boundingRect(), bar->rect());
        QVERIFY(isOnScreen(onScreen(*bar)));
        verifyFits();
        finishMeeting();
    }

    // The live transcript (Ctrl+T) opens beside the floating bar, wholly on
    // screen, and never over the bar, in the window as it opens and maximised.
    void theTranscriptOverlayNeverCoversTheFloatingBar_data() {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("default size") << false;
        QTest::newRow("maximised") << true;
    }
    void theTranscriptOverlayNeverCoversTheFloatingBar() {
        QFETCH(bool, maximised);
        startApp(true);
        if (maximised)
            maximise();
        ActiveMeetingFloatingBar* bar = startMeeting();
        QVERIFY(bar);
        QTRY_VERIFY(bar->transcriptButton().isEnabled());
        NotificationCenter::defaultCenter().post(CommandNames::ToggleTranscriptCommand);
        TranscriptOverlayPopup* popup = nullptr;
        QTRY_VERIFY((popup = bar->transcriptOverlay().popup()) && popup->isVisible());
        verifyOverlayBeside(*bar, *popup);
        if (QTest::currentTestFailed())
            return;
        // The first words make its box grow: it grows away from the bar.
        const int waitingHeight = popup->height();
        RecordingViewModel& session = m_bed->session();
        session.transcriptionMessages = {TranscriptionResult{QStringLiteral("Shall we start with the launch plan?"),
                                                             QDateTime::currentDateTimeUtc(), false, 0,
                                                             QStringLiteral("mic"), false}};
        session.finalTranscript = QStringLiteral("Shall we start with the launch plan?");
        QTRY_VERIFY(popup->height() > waitingHeight);
        verifyOverlayBeside(*bar, *popup);
        if (QTest::currentTestFailed())
            return;
        NotificationCenter::defaultCenter().post(CommandNames::ToggleTranscriptCommand);
        QTRY_VERIFY(!bar->transcriptOverlay().popup());
        finishMeeting();
    }

    void aLongTitleKeepsTheMeetingScreenOnScreen_data() { addLongTitleRows(); }
    // Typed by the user or written by the AI: the header wraps or cuts it, and
    // the window keeps its size, its buttons and the notes.
    void aLongTitleKeepsTheMeetingScreenOnScreen() {
        QFETCH(QString, title);
        startApp(true);
        const int minimumWidth = window().minimumWidth();
        const QSize size = window().size();
        RecordingViewModel& session = m_bed->session();
        NotificationCenter::defaultCenter().post(CommandNames::StartRecordingCommand);
        QTRY_VERIFY_WITH_TIMEOUT(session.isRecording(), 20000);
        MeetingView* screen = nullptr;
        QTRY_VERIFY((screen = window().findChild<MeetingView*>()) && screen->isVisible());
        session.meetingTitle = title;
        const TitleText& shown = screen->titleField().label();
        QTRY_COMPARE(shown.text(), title);
        verifyTitleFits(shown, title, minimumWidth, size);
        QVERIFY(screen->floatingBar() && screen->floatingBar()->isVisible());

        // Saved, the meeting offers Resume Recording beside Ask AI.
        std::optional<bool> finished;
        session.finishMeeting(false, [&finished](bool done) { finished = done; });
        QTRY_VERIFY_WITH_TIMEOUT(finished.value_or(false), 20000);
        QTRY_VERIFY(screen->resumeButton().isVisible());
        QCOMPARE(screen->titleField().label().text(), title);
        verifyTitleFits(screen->titleField().label(), title, minimumWidth, size);
    }

    // The notices across the top wrap their whole texts and take their room
    // from the content, which keeps its fit: the meeting screen's notes stay on screen.
    void longNoticesKeepTheWindowOnScreen() {
        // Below 768 px the meeting screen's own least height leaves no room for two notices yet.
        if (screenSize().height() < 768)
            QSKIP("a screen less than 768 px high");
        startApp(true);
        RecordingViewModel& session = m_bed->session();
        NotificationCenter::defaultCenter().post(CommandNames::StartRecordingCommand);
        QTRY_VERIFY_WITH_TIMEOUT(session.isRecording(), 20000);
        MeetingView* screen = nullptr;
        QTRY_VERIFY((screen = window().findChild<MeetingView*>()) && screen->isVisible());
        session.recordingStoppedMessage =
            DeviceLossNotice::text(Error{QStringLiteral("PulseAudio"), 11, QStringLiteral("gone")});
        // A stop notice replaces the one before it, so the second comes as the settings' notice does.
        NoticeBanner* banner = nullptr;
        QTRY_VERIFY((banner = window().findChild<NoticeBanner*>()));
        banner->present(
            QStringLiteral("Your settings could not be read and were reset to the defaults. The old settings file "
                           "was kept at /home/someone/.config/BrindleQuorum/settings.json.unreadable-2024-05-14-09-30-00."));
        QList<QLabel*> texts;
        QTRY_COMPARE((texts = window().findChildren<QLabel*>(QStringLiteral("noticeText"))).size(), 2);
        verifyFits();
        // The whole banner shows in its area, the last row's lower edge too.
        QTRY_VERIFY2(banner->parentWidget()->rect().contains(banner->geometry()),
                     qPrintable(QStringLiteral("banner %1 high in an area %2 high")
                                    .arg(banner->height()).arg(banner->parentWidget()->height())));
        for (QLabel* text : texts) {
            QTRY_VERIFY(text->isVisible());
            QTRY_VERIFY2(text->height() >= text->heightForWidth(text->width()),
                         qPrintable(QStringLiteral("%1 high, %2 needed").arg(text->height()).arg(
                             text->heightForWidth(text->width()))));
            QVERIFY(isOnScreen(onScreen(*text)));
        }
        QVERIFY(isOnScreen(onScreen(*screen)) && screen->visibleRegion().boundingRect() == screen->rect());
        finishMeeting();
    }

private:
    // No scroll bar shows in `root` outside `inside` (the screen's own text
    // areas scroll their text), once the layout has settled.
    void verifyNoScrollBar(QWidget& root, const QWidget* inside = nullptr) {
        QCoreApplication::sendPostedEvents();
        QTest::qWait(50);
        for (QScrollBar* bar : root.findChildren<QScrollBar*>()) {
            if (inside && inside->isAncestorOf(bar))
                continue;
            auto* area = qobject_cast<QAbstractScrollArea*>(bar->parentWidget() ? bar->parentWidget()->parentWidget()
                                                                                 : nullptr);
            QVERIFY2(!bar->isVisible(),
                     qPrintable(QStringLiteral("%1 scrolls %2 px in %3 px")
                                    .arg(area ? area->objectName() + QLatin1Char(' ') + area->metaObject()->className()
                                              : QStringLiteral("a bar"))
                                    .arg(bar->maximum())
                                    .arg(bar->pageStep())));
        }
    }

    // The overlay lies on the screen and its shape over none of the bar's
    // controls (timer, Pause, transcript, Mic, Generate notes); Done shows.
    void verifyOverlayBeside(const ActiveMeetingFloatingBar& bar, const TranscriptOverlayPopup& popup) {
        const QRegion shape = popup.mask().translated(popup.pos());
        QVERIFY(!shape.isEmpty());
        const QRect area = shape.boundingRect();
        QVERIFY2(isOnScreen(area), qPrintable(QStringLiteral("overlay %1,%2 %3x%4")
                                                  .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
        for (const QWidget* control : bar.findChildren<QWidget*>())
            if (control->isVisible() && control->window() == bar.window())
                QVERIFY2(!shape.intersects(onScreen(*control)),
                         qPrintable(QStringLiteral("overlay %1,%2 %3x%4 over %5 at %6,%7")
                                        .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())
                                        .arg(control->metaObject()->className())
                                        .arg(onScreen(*control).x()).arg(onScreen(*control).y())));
        QVERIFY(isOnScreen(onScreen(bar.transcriptOverlay().overlay()->doneButton())));
    }

    void verifyTitleFits(const TitleText& shown, const QString& title, int minimumWidth, const QSize& size) {
        verifyFits();
        QCOMPARE(window().minimumWidth(), minimumWidth);
        QCOMPARE(window().size(), size);
        // Nothing scrolls sideways to reach the end of the title.
        for (const QScrollBar* bar : window().centralWidget()->findChildren<QScrollBar*>())
            QVERIFY(bar->orientation() == Qt::Vertical || !bar->isVisible());
        QTRY_VERIFY(!shown.shownLines().isEmpty());
        QVERIFY2(shown.shownLines().size() <= TitleText::maxLines, qPrintable(shown.shownLines().join(" | ")));
        QVERIFY(QRect(QPoint(0, 0), window().size()).contains(QRect(shown.mapTo(&window(), QPoint(0, 0)), shown.size())));
        QCOMPARE(shown.toolTip(), title);
        QCOMPARE(shown.accessibleName(), title);
    }
};

int main(int argc, char** argv) {
    TemporaryHome home;
    // The test services' bus, whose keyring is unlocked.
    DesktopSession desktop(DesktopSession::display | DesktopSession::keepSessionBus, screenSize());
    if (!desktop.failure().isEmpty()) {
        fprintf(stderr, "No desktop for the run: %s\n", qPrintable(desktop.failure()));
        return 1;
    }
    // The speech engine's model downloads fail at once instead of going to the internet.
    qputenv("BQ_MODEL_HUB_URL", "http://127.0.0.1:9");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    CompositionRoot services;
    tst_WindowFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowFit.moc"
