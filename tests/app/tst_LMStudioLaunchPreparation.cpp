/*
 * Drives the launch-time preparation of LM Studio against a scripted local HTTP server and checks
 * the outcome in four places: the requests the server received, the startup issue on the manager,
 * the polling state and the captured log. init() builds a new manager, service and server for each
 * test; the test then scripts the server's answers, makes its preparation and triggers the check.
 * Network traffic runs in real time through the event loop, while the polling loop's waits run on
 * a manual clock and end only when a test advances it. A preparation is a local of its test, so it
 * is gone before cleanup() resets the manager and service it was given.
 */
#include "app/LMStudioAvailabilityPoll.h"
#include "app/LMStudioLaunchPreparation.h"

#include "ai/FakeOnDeviceLanguageModel.h"
#include "ai/MeetingSummaryService.h"
#include "ai/MeetingSummaryServiceError.h"
#include "ai/OpenAIManager.h"
#include "platform/Log.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/FakeOpenAIServer.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <QTest>

#include <memory>

using namespace std::chrono_literals;

class tst_LMStudioLaunchPreparation : public QObject {
    Q_OBJECT
private:
    // One captured log message; its category is not kept because the sink in init() lets a single
    // one through.
    struct LogLine {
        Log::Level level;
        QString message;
    };

    // Declared before m_defaults and so destroyed after it: the defaults still write to a file in
    // this home when they go.
    TemporaryHome m_home;
    FakeOnDeviceLanguageModel m_model;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<OpenAIManager> m_manager;
    std::unique_ptr<MeetingSummaryService> m_service;
    // New for each test, so request counts start at zero and no scripted answer carries over.
    std::unique_ptr<FakeOpenAIServer> m_server;
    // Runs the loop's waits between probes.
    ManualClock m_clock;
    QList<LogLine> m_log;

    // Passed in place of the real poll interval. No test sits through it, since the waits are on
    // m_clock; the value only sets how far the clock must be advanced.
    static constexpr auto interval = 150ms;
    static inline const QString modelsPath = QStringLiteral("/api/v1/models");
    static inline const QString loadPath = QStringLiteral("/api/v1/models/load");

    // Reads the manager and service that init() made. Tests that care about the provider at
    // construction set it before calling this.
    std::unique_ptr<LMStudioLaunchPreparation> makePreparation() {
        return std::make_unique<LMStudioLaunchPreparation>(*m_manager, *m_service, interval,
                                                           m_clock.timers());
    }

    // Lets the loop run: each wait between probes ends once it has begun,
    // until `done` holds; false when it never did.
    bool runLoopUntil(const std::function<bool()>& done) {
        // qWaitFor processes events between calls of the lambda, which lets probes and their
        // answers proceed. It gives up after its default five seconds.
        return QTest::qWaitFor([&] {
            // The clock moves only when a wait is pending, so it stands still while a probe is in
            // flight.
            if (m_clock.pendingCount() > 0)
                m_clock.advance(interval);
            return done();
        });
    }

    // Counts since the start of the test. The match is on the whole path, so a load request is not
    // counted as a models request although its path begins the same.
    int requestsTo(const QString& path) const {
        int count = 0;
        for (const auto& request : m_server->requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    // Messages of one level, in the order they were logged.
    QStringList logged(Log::Level level) const {
        QStringList lines;
        for (const auto& line : m_log)
            if (line.level == level)
                lines.append(line.message);
        return lines;
    }

    // The server as LM Studio answers when it is up, and as it fails when it is not.
    void serverUp(bool loadSucceeds = true) {
        // Scripting a path again replaces its answer, which is how a test brings a server back
        // after serverDown(). The key matches the model name init() selects.
        m_server->script(
            modelsPath,
            FakeOpenAIServer::json(R"({"models":[{"type":"llm","key":"qwen-7b","display_name":"Qwen"}]})"));
        // With loadSucceeds false the server still lists its models and only the load is refused,
        // so it counts as up.
        m_server->script(loadPath, loadSucceeds
                                       ? FakeOpenAIServer::json(R"({"status":"loaded"})")
                                       : FakeOpenAIServer::json(R"({"error":"no such model"})", 404));
    }
    void serverDown() {
        m_server->script(modelsPath, FakeOpenAIServer::dropsConnection());
        m_server->script(loadPath, FakeOpenAIServer::dropsConnection());
    }

    // Built by the same factory and from the same address as the error under test, so whole
    // messages can be compared. The port may differ per test, so call it while m_server exists.
    QString connectionFailure() const {
        return MeetingSummaryServiceError::connectionFailed(QStringLiteral("LM Studio"),
                                                            m_server->url().toString())
            .description;
    }

private slots:
    void init() {
        m_defaults.reset(); // writes the previous test's settings before their file goes
        // Must follow the reset above: removed earlier, the file would be put back by the old
        // defaults' last write, and this test would start with another test's settings.
        QFile::remove(m_home.filePath("defaults.json"));
        m_defaults =
            std::make_unique<UserDefaults>(SettingsFileWriter::shared(), m_home.filePath("defaults.json"));
        m_manager = std::make_unique<OpenAIManager>(*m_defaults, m_model, [] { return std::nullopt; });
        m_service = std::make_unique<MeetingSummaryService>(m_model, 0.05);
        m_server = std::make_unique<FakeOpenAIServer>();
        // Needs the server to exist, as its address is known only then.
        m_manager->lmStudioBaseURL = m_server->url().toString();
        m_manager->lmStudioModelName = QStringLiteral("qwen-7b");
        // Set before a preparation exists, so no provider observer reacts to it.
        m_manager->selectedProvider = APIProvider::lmStudio;
        m_log.clear();
        // The sink captures this object, so cleanup() has to remove it. Messages of other
        // categories are dropped, and an empty m_log says nothing about them.
        Log::setSink([this](Log::Level level, const QByteArray& category, const QByteArray& message) {
            if (category == "BrindleQuorumApp")
                m_log.append({level, QString::fromUtf8(message)});
        });
    }

    // The sink goes first, so teardown messages do not reach m_log. The service and manager go
    // before m_defaults, which stays until the next init() or the end of the run.
    void cleanup() {
        Log::setSink({});
        m_server.reset();
        m_service.reset();
        m_manager.reset();
    }

    // The other tests pass their own interval, so the real one is checked here.
    void thePollWaitsThreeSeconds() { QCOMPARE(LMStudioLaunchPreparation::pollInterval, 3000ms); }

    void anotherProviderAtLaunchRequestsNothing() {
        m_manager->selectedProvider = APIProvider::openAI;
        // A leftover issue, so that the empty value below proves it was cleared and not merely
        // unset.
        m_manager->lmStudioStartupIssue = QStringLiteral("stale");
        const auto preparation = makePreparation();
        preparation->prepareLMStudioAtLaunch();
        QCOMPARE(m_manager->lmStudioStartupIssue(), std::nullopt);
        // The launch check counts as done even though nothing was requested, which is what the
        // second call below relies on.
        QVERIFY(m_manager->didPrepareLMStudioAtLaunch);

        // A later switch to LM Studio in the same run gets no launch check.
        m_manager->selectedProvider = APIProvider::lmStudio;
        preparation->prepareLMStudioAtLaunch();
        // Time for a request that must not go out.
        QTest::qWait(100);
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(!preparation->isPolling());
    }

    void aServerUpAtLaunchLoadsTheModel() {
        serverUp();
        const auto preparation = makePreparation();
        preparation->prepareLMStudioAtLaunch();
        // The log line comes last, after the load's answer, so the request counts below are final.
        QTRY_COMPARE_WITH_TIMEOUT(logged(Log::Level::Info),
                                  QStringList{"Preloaded the selected LM Studio model at launch."}, 20000);
        QCOMPARE(requestsTo(modelsPath), 1);
        QCOMPARE(requestsTo(loadPath), 1);
        // The load follows the models request, so it is the last one received.
        QCOMPARE(m_server->requests().last().json().value("model").toString(), QStringLiteral("qwen-7b"));
        QCOMPARE(m_manager->lmStudioStartupIssue(), std::nullopt);
        QVERIFY(!preparation->isPolling());
    }

    // A refused load is no sign of an unreachable server: it leaves no startup issue and starts no
    // polling.
    void aFailedPreloadAtLaunchIsOnlyLogged() {
        serverUp(false);
        const auto preparation = makePreparation();
        preparation->prepareLMStudioAtLaunch();
        QTRY_COMPARE_WITH_TIMEOUT(logged(Log::Level::Error).size(), 1, 20000);
        QVERIFY2(
            logged(Log::Level::Error).first().startsWith("Failed to preload the selected LM Studio model: "),
            qPrintable(logged(Log::Level::Error).first()));
        QCOMPARE(m_manager->lmStudioStartupIssue(), std::nullopt);
        QVERIFY(!preparation->isPolling());
    }

    void aServerUpWithoutAModelSendsNoLoad() {
        serverUp();
        m_manager->lmStudioModelName = QString();
        const auto preparation = makePreparation();
        preparation->prepareLMStudioAtLaunch();
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(modelsPath), 1, 20000);
        // Time for a load that must not be sent.
        QTest::qWait(100);
        QCOMPARE(requestsTo(loadPath), 0);
        QVERIFY(m_log.isEmpty());
        QCOMPARE(m_manager->lmStudioStartupIssue(), std::nullopt);
    }

    void anUnusableAddressIsTheIssueWithoutPolling() {
        m_manager->lmStudioBaseURL = QStringLiteral("not an address");
        const auto preparation = makePreparation();
        preparation->prepareLMStudioAtLaunch();
        // Compared straight after the call, without running the event loop: the address is
        // rejected before anything asynchronous begins.
        QCOMPARE(m_manager->lmStudioStartupIssue(), QStringLiteral("The configured server URL is invalid."));
        // Time for a poll or a request that must not come.
        QTest::qWait(100);
        QVERIFY(!preparation->isPolling());
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(m_log.isEmpty());
    }

    void aServerDownAtLaunchIsPolledUntilItAnswers() {
        serverDown();
        const auto preparation = makePreparation();
        preparation->prepareLMStudioAtLaunch();
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->lmStudioStartupIssue(), std::optional(connectionFailure()),
                                  20000);
        QCOMPARE(logged(Log::Level::Error),
                 QStringList{"LM Studio was unavailable at launch: " + connectionFailure()});
        QVERIFY(preparation->isPolling());
        // The loop probes at once, then again after each failure, once the wait is over.
        QTRY_COMPARE_WITH_TIMEOUT(m_clock.pendingCount(), 1, 20000);
        // Taken while the loop is waiting, so no probe is in flight to change it. The launch
        // check's own request is included.
        const int probed = requestsTo(modelsPath);
        // At 149 ms of 150 the wait is still pending; the last millisecond ends it and lets one
        // more probe out.
        m_clock.advance(interval - 1ms);
        QCOMPARE(m_clock.pendingCount(), 1);
        m_clock.advance(1ms);
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(modelsPath), probed + 1, 20000);
        QVERIFY(runLoopUntil([&] { return requestsTo(modelsPath) >= 3; }));
        // Failures while polling are logged at Debug, while the one at launch was logged as an
        // Error.
        QTRY_VERIFY2_WITH_TIMEOUT(
            logged(Log::Level::Debug)
                .contains("LM Studio still unavailable while polling: " + connectionFailure()),
            qPrintable(logged(Log::Level::Debug).join(" / ")), 20000);
        QCOMPARE(m_manager->lmStudioStartupIssue(), std::optional(connectionFailure()));

        serverUp();
        QVERIFY(runLoopUntil([&] { return requestsTo(loadPath) == 1; }));
        // The server sees the load request before its answer reaches the loop, so the end of
        // polling has to be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!preparation->isPolling(), 20000);
        QCOMPARE(m_manager->lmStudioStartupIssue(), std::nullopt);
        QCOMPARE(logged(Log::Level::Info),
                 QStringList{"LM Studio recovered after launch, preloaded selected model."});
        // Nothing waits to probe again.
        const int probes = requestsTo(modelsPath);
        QCOMPARE(m_clock.pendingCount(), 0);
        m_clock.advance(3 * interval);
        QCOMPARE(requestsTo(modelsPath), probes);
    }

    void recoveryLogLines_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("loadSucceeds");
        QTest::addColumn<Log::Level>("level");
        QTest::addColumn<QString>("line");
        // The load answer scripted for this row is not used, because an empty model name sends no
        // load.
        QTest::newRow("no model") << "" << true << Log::Level::Info << "LM Studio recovered after launch.";
        QTest::newRow("load fails") << "qwen-7b" << false << Log::Level::Error
                                    << "LM Studio recovered after launch, but model preload failed: ";
    }
    void recoveryLogLines() {
        QFETCH(QString, model);
        QFETCH(bool, loadSucceeds);
        QFETCH(Log::Level, level);
        QFETCH(QString, line);
        serverDown();
        m_manager->lmStudioModelName = model;
        const auto preparation = makePreparation();
        preparation->prepareLMStudioAtLaunch();
        QTRY_VERIFY_WITH_TIMEOUT(preparation->isPolling(), 20000);
        serverUp(loadSucceeds);
        QVERIFY(runLoopUntil([&] { return !preparation->isPolling(); }));
        QCOMPARE(m_manager->lmStudioStartupIssue(), std::nullopt);
        // At Error level the list begins with the launch failure, so the recovery line is looked
        // for at the end.
        const QStringList lines = logged(level);
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.last().startsWith(line), qPrintable(lines.last()));
        QCOMPARE(requestsTo(loadPath), model.isEmpty() ? 0 : 1);
    }

    void anotherProviderStopsThePollAndKeepsTheIssue() {
        serverDown();
        const auto preparation = makePreparation();
        preparation->prepareLMStudioAtLaunch();
        QTRY_VERIFY_WITH_TIMEOUT(preparation->isPolling(), 20000);
        m_manager->selectedProvider = APIProvider::ollama;
        // No event loop runs between the switch and this check: the observer stops the poll within
        // the assignment.
        QVERIFY(!preparation->isPolling());
        QCOMPARE(m_manager->lmStudioStartupIssue(), std::optional(connectionFailure()));
        // No wait is left to end in another probe.
        QCOMPARE(m_clock.pendingCount(), 0);
        m_clock.advance(3 * interval);
        QCOMPARE(m_clock.pendingCount(), 0);
        QVERIFY(!preparation->isPolling());
    }

    // The observer reads the provider as it was: switching to LM Studio from
    // another provider stops; choosing LM Studio again while it is selected
    // starts, when an issue is recorded.
    void choosingLMStudioReadsThePreviousProvider() {
        serverDown();
        m_manager->selectedProvider = APIProvider::openAI;
        const auto preparation = makePreparation();
        // Recording an issue does not start polling by itself.
        m_manager->lmStudioStartupIssue = QStringLiteral("LM Studio is not running.");
        QVERIFY(!preparation->isPolling());
        m_manager->selectedProvider = APIProvider::lmStudio;
        QVERIFY(!preparation->isPolling());
        // Assigning the value already held still notifies the observer. The previous provider is
        // now LM Studio and an issue is recorded, so polling starts.
        m_manager->selectedProvider = APIProvider::lmStudio;
        QVERIFY(preparation->isPolling());
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(modelsPath) >= 1, 20000);
        QCOMPARE(m_manager->lmStudioStartupIssue(), QStringLiteral("LM Studio is not running."));
    }

    void aProviderChangeDuringTheLaunchCheckEndsTheLoopAtOnce() {
        // Keeps the launch check in flight, so that the provider can change under it.
        m_server->script(modelsPath, FakeOpenAIServer::neverAnswers());
        const auto preparation = makePreparation();
        preparation->prepareLMStudioAtLaunch();
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(modelsPath), 1, 20000);
        m_manager->selectedProvider = APIProvider::openAI;
        // The check goes on to its time-out, records the issue and starts a
        // loop that finds another provider on its first pass.
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->lmStudioStartupIssue().has_value(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!preparation->isPolling(), 20000);
        QCOMPARE(m_clock.pendingCount(), 0);
        m_clock.advance(3 * interval);
        // Still just the launch check's request: the loop looks at the provider before it probes.
        QCOMPARE(requestsTo(modelsPath), 1);
    }

    // A loop stopped and replaced at once must not take the new loop's place
    // with it when it finishes: a later start then finds the new loop running.
    void aStoppedLoopLeavesItsSuccessorInPlace() {
        serverDown();
        m_manager->selectedProvider = APIProvider::openAI;
        const auto preparation = makePreparation();
        m_manager->selectedProvider = APIProvider::lmStudio;
        m_manager->lmStudioStartupIssue = QStringLiteral("down");
        // These three calls run without returning to the event loop, so the first loop cannot have
        // finished when the second one starts.
        preparation->startLMStudioPolling();
        preparation->stopLMStudioPolling();
        preparation->startLMStudioPolling();
        QVERIFY(preparation->isPolling());
        // The stopped loop has ended by the time its successor probed twice.
        QVERIFY(runLoopUntil([&] { return requestsTo(modelsPath) >= 2; }));
        // Delivers pending deleteLater() calls now, so a finished poll is no longer among the
        // children counted below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(preparation->isPolling());
        // Starting while a loop runs must not add another. Had the stopped loop cleared its
        // successor's place, this would create a second child.
        preparation->startLMStudioPolling();
        QCOMPARE(preparation->findChildren<LMStudioAvailabilityPoll*>().size(), 1);

        preparation->stopLMStudioPolling();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(preparation->findChildren<LMStudioAvailabilityPoll*>().size(), 0);
    }
};

QTEST_MAIN(tst_LMStudioLaunchPreparation)
#include "tst_LMStudioLaunchPreparation.moc"
