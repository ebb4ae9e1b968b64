#include "AppTestbed.h"
#include "MenuItem.h"

#include "app/AppController.h"
#include "app/ApplicationQuit.h"
#include "app/MainWindow.h"
#include "session/RecordingViewModel.h"
#include "platform/CommandNames.h"
#include "ui/meeting/ActiveMeetingFloatingBar.h"
#include "ui/meeting/MeetingView.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

using namespace std::chrono_literals;

// A quit asked for while a paused meeting's AI notes are being written
// (Generate Notes, then Quit 0.3 s later): the provider's answers that arrive
// within the quit's limit are in the stored meeting, its title included; when
// they come later the meeting is stored without AI notes and keeps its title.
// The application's window, menus and quit over a real session, notes file
// and local provider; the quit ends the application's event loop as it ends
// the program's, meeting screen leaving and all.
class tst_QuitKeepsArrivedNotes : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppTestbed> m_bed;
    std::unique_ptr<AppController> m_app;

    QAction* menuItem(const QString& text) const { return ::menuItem(*m_app->window(), text); }
    bool showsRecording() const {
        auto* screen = m_app->window()->findChild<MeetingView*>();
        auto* bar = screen ? qobject_cast<ActiveMeetingFloatingBar*>(screen->floatingBar()) : nullptr;
        return bar && bar->isVisible();
    }

private slots:
    void cleanup() {
        m_app.reset();
        m_bed.reset();
    }

    void aQuitKeepsTheNotesThatArriveWithinItsLimit_data() {
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the menu's quit") << -1 << true;
        QTest::newRow("answers later than the limit") << 600 << false;
    }
    void aQuitKeepsTheNotesThatArriveWithinItsLimit() {
        QFETCH(int, limitMs);
        QFETCH(bool, kept);
        m_bed = std::make_unique<AppTestbed>();
        auto& server = m_bed->meeting.server;
        server.script(QStringLiteral("/v1/chat/completions"), FakeOpenAIServer::held());
        UserDefaults::standard().set(QStringLiteral("onboardingComplete"), true);
        m_app = std::make_unique<AppController>(m_bed->services());
        m_app->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window()));
        // The menus come with the window's content, which takes the command.
        QTRY_VERIFY(menuItem(QStringLiteral("Quick Note")));
        auto& session = m_bed->session();
        NotificationCenter::defaultCenter().post(CommandNames::StartRecordingCommand);
        QTRY_VERIFY2_WITH_TIMEOUT(showsRecording() && session.activeMeetingNoteId(),
                                  qPrintable(session.userFeedbackMessage().value_or(QString())), 20000);
        const QUuid id = *session.activeMeetingNoteId();
        QTRY_VERIFY_WITH_TIMEOUT(session.recordingTimeString() != QStringLiteral("00:00"), 20000);
        session.pauseRecording();
        QTRY_VERIFY(menuItem(QStringLiteral("Generate Notes"))->isEnabled());
        menuItem(QStringLiteral("Generate Notes"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() == 1, 20000);

        // The provider answers the notes about 1 s after the quit and the title about 1 s later.
        QTimer::singleShot(300, m_app.get(), [&] {
            if (limitMs < 0)
                menuItem(QStringLiteral("Quit BrindleQuorum"))->trigger();
            else
                ApplicationQuit::request(session, std::chrono::milliseconds(limitMs));
            QTimer::singleShot(1000, &server, [&server] {
                server.answerHeld(FakeOpenAIServer::chatContent(QStringLiteral("## Decisions\nShip on Friday")));
                QTimer::singleShot(1000, &server, [&server] {
                    server.answerHeld(FakeOpenAIServer::chatContent(QStringLiteral("Friday launch")));
                });
            });
        });
        // Only against a quit that never comes.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(60s);
        QCOMPARE(QCoreApplication::exec(), 0);
        guard.stop();

        const auto stored = m_bed->meeting.storedNote(id);
        QVERIFY(stored);
        QCOMPARE(stored->formattedNotes, kept ? QStringLiteral("## Decisions\nShip on Friday") : QString());
        QCOMPARE(stored->title, kept ? QStringLiteral("Friday launch") : QStringLiteral("Untitled Meeting"));
        QVERIFY(stored->totalMeetingTime > 0);
    }
};

QTEST_MAIN(tst_QuitKeepsArrivedNotes)
#include "tst_QuitKeepsArrivedNotes.moc"
