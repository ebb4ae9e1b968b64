/*
 * Runs FeedUpdater against a local fake server and checks how it reads the feed, what it reports
 * and when it checks by itself. A test scripts the answer for /feed.json, builds an updater with
 * makeUpdater() and then either asks as a user through userCheck() or lets the schedule run. Time
 * has two independent sources: m_now is the date the updater reads, and m_wakes fires its waits.
 * To make a scheduled check due, a test first moves m_now and then advances m_wakes. Settings live
 * in m_defaults, which outlasts an updater within a test, so a restart can be played by building a
 * second one.
 */
#include "updates/FeedUpdater.h"

#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/FakeOpenAIServer.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using Kind = UpdateCheckOutcome::Kind;

// checkFinished carries this type, and QSignalSpy stores signal arguments as QVariant, from which
// the tests read it back with value().
Q_DECLARE_METATYPE(UpdateCheckOutcome)

class tst_FeedUpdater : public QObject {
    Q_OBJECT
private:
    // Declared first and so destroyed last, after the defaults whose file lies under it.
    TemporaryHome m_home;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<FakeOpenAIServer> m_server;
    // Read through a lambda at the time of asking, so a change here reaches updaters that already
    // exist.
    QDateTime m_now;
    // Runs the waits between the looks at the schedule.
    ManualClock m_wakes;

    // The default address names 2.0 whatever the version, so tests can compare it as a constant.
    // The default notes hold a line break and a tag, and both must arrive unchanged.
    static QByteArray
    feed(const QString& version,
         const QString& address = QStringLiteral("https://downloads.example.org/bq-2.0.deb"),
         const QString& notes = QStringLiteral("Faster search.\n<b>not bold</b>")) {
        return QJsonDocument(
                   QJsonObject{{"version", version}, {"downloadURL", address}, {"releaseNotes", notes}})
            .toJson();
    }

    // The updater keeps using this object's clock and *m_defaults, so it has to be gone before
    // init() replaces the defaults. The timeout runs in real time: the test with a silent server
    // reaches it without advancing m_wakes. With the default wake of an hour the schedule stays
    // out of the way of user checks.
    std::unique_ptr<FeedUpdater> makeUpdater(std::chrono::milliseconds timeout = 5s,
                                             std::chrono::milliseconds wake = 1h) {
        FeedUpdater::Options options;
        options.feedURL = m_server->url(QStringLiteral("/feed.json"));
        options.currentVersion = QStringLiteral("1.4.2");
        options.timeout = timeout;
        options.now = [this] { return m_now; };
        options.wakeInterval = wake;
        options.timers = m_wakes.timers();
        return std::make_unique<FeedUpdater>(std::move(options), *m_defaults);
    }

    // wait() counts signals that arrive after it begins, so the outcome must come through the
    // event loop and not from inside checkForUpdates(). Ten seconds is longer than the default
    // timeout of five, which lets the updater report its own timeout first. With no outcome, or
    // more than one, the result is a default outcome whose message fails the caller's comparison.
    static UpdateCheckOutcome userCheck(FeedUpdater& updater) {
        QSignalSpy outcomes(&updater, &ReportingUpdater::checkFinished);
        updater.checkForUpdates();
        if (!outcomes.wait(10'000) || outcomes.size() != 1)
            return {};
        return outcomes.first().first().value<UpdateCheckOutcome>();
    }

    // Counts requests as the server saw them, which also reveals silent checks that emit no
    // signal.
    int feedRequests() const {
        int count = 0;
        for (const auto& request : m_server->requests())
            count += request.path == QStringLiteral("/feed.json") ? 1 : 0;
        return count;
    }

private slots:
    void init() {
        m_defaults.reset(); // writes the previous test's settings before their file goes
        QFile::remove(m_home.filePath("defaults.json"));
        m_defaults =
            std::make_unique<UserDefaults>(SettingsFileWriter::shared(), m_home.filePath("defaults.json"));
        // A new server starts with no recorded requests, so feedRequests() counts from zero in
        // each test. m_wakes is not replaced and keeps its time from one test to the next, which
        // is why tests advance it by steps and never to a fixed time.
        m_server = std::make_unique<FakeOpenAIServer>();
        m_now = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    }

    void comparesTheFeedWithThisVersion_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("newer") << "1.5" << Kind::updateAvailable
                               << "BrindleQuorum 1.5 is available. You have 1.4.2.";
        // Parts compare as numbers: 10 is more than 2, though as text "1.4.10" sorts before
        // "1.4.2".
        QTest::newRow("newer patch") << "1.4.10" << Kind::updateAvailable
                                     << "BrindleQuorum 1.4.10 is available. You have 1.4.2.";
        QTest::newRow("same") << "1.4.2" << Kind::upToDate
                              << "BrindleQuorum 1.4.2 is the newest version available.";
        QTest::newRow("same with a zero")
            << "1.4.2.0" << Kind::upToDate << "BrindleQuorum 1.4.2 is the newest version available.";
        // An older feed is no error and offers no downgrade. The message names the running
        // version, not the feed's 1.3.9.
        QTest::newRow("older") << "1.3.9" << Kind::upToDate
                               << "BrindleQuorum 1.4.2 is the newest version available.";
    }
    void comparesTheFeedWithThisVersion() {
        QFETCH(QString, version);
        QFETCH(Kind, kind);
        QFETCH(QString, message);
        m_server->script("/feed.json", FakeOpenAIServer::json(feed(version)));
        const auto updater = makeUpdater();
        const auto outcome = userCheck(*updater);
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.message, message);
        QVERIFY(outcome.userInitiated);
        QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
        if (kind == Kind::updateAvailable) {
            QCOMPARE(outcome.latestVersion, version);
            QCOMPARE(outcome.downloadURL, QUrl("https://downloads.example.org/bq-2.0.deb"));
            QCOMPARE(outcome.releaseNotes, QStringLiteral("Faster search.\n<b>not bold</b>"));
        }
    }

    void aFeedThatCannotBeUsedIsReported_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // One message serves for every malformed answer, whether the JSON itself or a single field
        // is wrong.
        const QString unreadable =
            "The update server's answer is not an update description this version can read.";
        QTest::newRow("not JSON") << QByteArray("<html>maintenance</html>") << 200 << unreadable;
        QTest::newRow("an array") << QByteArray("[]") << 200 << unreadable;
        QTest::newRow("no version") << QByteArray("{\"downloadURL\":\"https://a.example/x\"}") << 200
                                    << unreadable;
        // A JSON number is not converted to text: 2 is refused where "2.0" would pass.
        QTest::newRow("version as number")
            << QByteArray("{\"version\":2,\"downloadURL\":\"https://a.example/x\"}") << 200 << unreadable;
        QTest::newRow("version not dotted") << feed("2.0-beta") << 200 << unreadable;
        QTest::newRow("no address") << QByteArray("{\"version\":\"2.0\"}") << 200 << unreadable;
        // This row and the next two hold a valid version, so the address alone causes the refusal.
        // It is what the Download button would open, and file, script and relative addresses are
        // turned away, while aFeedWithoutNotesIsFine shows that plain http passes.
        QTest::newRow("file address") << feed("2.0", "file:///etc/passwd") << 200 << unreadable;
        QTest::newRow("script address") << feed("2.0", "javascript:alert(1)") << 200 << unreadable;
        QTest::newRow("relative address") << feed("2.0", "/download") << 200 << unreadable;
        // Notes may be left out, but if present they must be text. An object makes the whole feed
        // unreadable, even with a good version and address.
        QTest::newRow("notes not text")
            << QByteArray("{\"version\":\"2.0\",\"downloadURL\":\"https://a.example/x\","
                          "\"releaseNotes\":{\"a\":1}}")
            << 200 << unreadable;
        // The body is a usable feed offering 2.0, so the status has to be looked at before the
        // body. Otherwise this would be reported as an update.
        QTest::newRow("server error")
            << feed("2.0") << 503 << "The update server answered with HTTP status 503.";
        QTest::newRow("not found") << QByteArray("missing") << 404
                                   << "The update server answered with HTTP status 404.";
    }
    void aFeedThatCannotBeUsedIsReported() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        m_server->script("/feed.json", FakeOpenAIServer::json(body, status));
        const auto updater = makeUpdater();
        const auto outcome = userCheck(*updater);
        QCOMPARE(outcome.kind, Kind::failed);
        QCOMPARE(outcome.message, message);
        QVERIFY(outcome.downloadURL.isEmpty());
    }

    void aFeedWithoutNotesIsFine() {
        m_server->script(
            "/feed.json",
            FakeOpenAIServer::json("{\"version\":\"2.0\",\"downloadURL\":\"http://a.example/bq.deb\"}"));
        // The temporary updater lives until the end of this full expression, so it is still there
        // while userCheck() waits.
        const auto outcome = userCheck(*makeUpdater());
        QCOMPARE(outcome.kind, Kind::updateAvailable);
        QVERIFY(outcome.releaseNotes.isEmpty());
    }

    void aFeedThatNeverAnswersEndsWithAMessage() {
        m_server->script("/feed.json", FakeOpenAIServer::neverAnswers());
        // Far below the ten seconds of userCheck(), so the outcome comes from the updater's own
        // timeout and not from the helper giving up.
        const auto updater = makeUpdater(300ms);
        const auto outcome = userCheck(*updater);
        QCOMPARE(outcome.kind, Kind::failed);
        QCOMPARE(outcome.message,
                 QStringLiteral("The update server did not answer in time. Try again later."));
        // A check that stayed open here would block later ones, since asking during a check sends
        // no new request.
        QVERIFY(!updater->isChecking());
    }

    void anUnreachableServerIsReported() {
        m_server->script("/feed.json", FakeOpenAIServer::dropsConnection());
        const auto outcome = userCheck(*makeUpdater());
        QCOMPARE(outcome.kind, Kind::failed);
        // In plain words: Qt's own (the host, the protocol) are for the log.
        QCOMPARE(outcome.message, QStringLiteral("The update server could not be reached. Check the internet "
                                                 "connection, then try again later."));
    }

    void aSecondAskWhileCheckingSendsOneRequest() {
        m_server->script("/feed.json", FakeOpenAIServer::json(feed("1.0")));
        const auto updater = makeUpdater();
        QSignalSpy outcomes(updater.get(), &ReportingUpdater::checkFinished);
        updater->checkForUpdates();
        // Comes before the event loop has run, so the first check cannot have finished yet.
        updater->checkForUpdates();
        QVERIFY(outcomes.wait());
        // Time for a second answer that must not come.
        QTest::qWait(50);
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(feedRequests(), 1);
    }

    void automaticChecksRunOnceADayOnTheClock() {
        m_server->script("/feed.json", FakeOpenAIServer::json(feed("1.4.2")));
        // Wakes are 20ms apart on m_wakes, not in real time, so they come when the test advances
        // it.
        const auto updater = makeUpdater(5s, 20ms);
        QSignalSpy outcomes(updater.get(), &ReportingUpdater::checkFinished);
        updater->setAutomaticallyChecksForUpdates(true);
        updater->start();
        // With no earlier check stored, start() leads to a check without any advance of m_wakes.
        QTRY_COMPARE_WITH_TIMEOUT(feedRequests(), 1, 20000);
        // The first check has to be over before time moves on, or the later isChecking() tests
        // could not tell it from a new one.
        QTRY_VERIFY_WITH_TIMEOUT(!updater->isChecking(), 20000);

        // 23 h 59 min is 82800 + 3540 = 86340 seconds, one minute short of a day. Ten wakes pass
        // in that state, so the updater has looked at the schedule and declined, rather than not
        // looked at all.
        m_now = m_now.addSecs(23 * 3600 + 59 * 60);
        m_wakes.advance(10 * 20ms);
        QVERIFY(!updater->isChecking());
        QCOMPARE(feedRequests(), 1);

        // The last 60 seconds bring the total to 86400, exactly one day, which already counts as
        // due.
        m_now = m_now.addSecs(60);
        m_wakes.advance(20ms);
        // True straight after the advance, with no event loop in between: the check starts inside
        // the wake itself. That makes the earlier negative test meaningful without a delay.
        QVERIFY(updater->isChecking());
        QTRY_COMPARE_WITH_TIMEOUT(feedRequests(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!updater->isChecking(), 20000);
        // Nothing newer: a scheduled check does not bother the user.
        QCOMPARE(outcomes.size(), 0);
    }

    void theScheduleOutlivesARestart() {
        m_server->script("/feed.json", FakeOpenAIServer::json(feed("1.4.2")));
        auto updater = makeUpdater(5s, 20ms);
        updater->setAutomaticallyChecksForUpdates(true);
        updater->start();
        QTRY_COMPARE_WITH_TIMEOUT(feedRequests(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!updater->isChecking(), 20000);
        // Ends the first updater but keeps m_defaults, so the time of the last check has to come
        // from the settings.
        updater.reset();

        m_now = m_now.addSecs(12 * 3600);
        updater = makeUpdater(5s, 20ms);
        // The new updater is not switched on again, so that choice is read from the settings as
        // well. Twelve hours after the last check, neither start() nor the ten wakes may send
        // anything.
        updater->start();
        m_wakes.advance(10 * 20ms);
        QVERIFY(!updater->isChecking());
        QCOMPARE(feedRequests(), 1);
        // 12 + 12 hours make a full day since the check by the first updater. Counting from the
        // restart would give half a day and no request.
        m_now = m_now.addSecs(12 * 3600);
        m_wakes.advance(20ms);
        QVERIFY(updater->isChecking());
        QTRY_COMPARE_WITH_TIMEOUT(feedRequests(), 2, 20000);
    }

    void aClockSetBackDoesNotStopTheSchedule() {
        m_server->script("/feed.json", FakeOpenAIServer::json(feed("1.4.2")));
        // m_now is in March 2025, so this last check lies almost six years ahead. Waiting for a
        // day to pass after it would stop automatic checks until January 2031. A time in the
        // future must count as due.
        m_defaults->set(FeedUpdater::lastAutomaticCheckKey, QStringLiteral("2031-01-01T00:00:00.000Z"));
        const auto updater = makeUpdater(5s, 20ms);
        updater->setAutomaticallyChecksForUpdates(true);
        updater->start();
        QTRY_COMPARE_WITH_TIMEOUT(feedRequests(), 1, 20000);
    }

    void noAutomaticCheckWhileSwitchedOff() {
        m_server->script("/feed.json", FakeOpenAIServer::json(feed("9.0")));
        const auto updater = makeUpdater(5s, 20ms);
        // Nothing has set the switch, so this also fixes the default for new settings: off. Three
        // days without a check would make one due if it were on.
        updater->start();
        m_now = m_now.addDays(3);
        m_wakes.advance(10 * 20ms);
        QVERIFY(!updater->isChecking());
        QCOMPARE(feedRequests(), 0);

        // Switched on, the next wake checks, and a newer version is reported.
        QSignalSpy outcomes(updater.get(), &ReportingUpdater::checkFinished);
        updater->setAutomaticallyChecksForUpdates(true);
        m_wakes.advance(20ms);
        QVERIFY(outcomes.wait());
        const auto outcome = outcomes.first().first().value<UpdateCheckOutcome>();
        QCOMPARE(outcome.kind, Kind::updateAvailable);
        QVERIFY(!outcome.userInitiated);
    }

    void aScheduledFailureIsNotShown() {
        // The same kind of failure is reported when the user asks. Here nobody asked, so it stays
        // silent.
        m_server->script("/feed.json", FakeOpenAIServer::json("oops", 500));
        const auto updater = makeUpdater(5s, 20ms);
        QSignalSpy outcomes(updater.get(), &ReportingUpdater::checkFinished);
        updater->setAutomaticallyChecksForUpdates(true);
        updater->start();
        // Proves that the check took place, as zero outcomes would also be seen if nothing had
        // been sent.
        QTRY_COMPARE_WITH_TIMEOUT(feedRequests(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!updater->isChecking(), 20000);
        QCOMPARE(outcomes.size(), 0);
    }
};

QTEST_MAIN(tst_FeedUpdater)
#include "tst_FeedUpdater.moc"
