/*
 * Runs the whole settings screen against a testbed of defaults, provider settings, a scripted
 * local server, a network switch and a message center, and checks pane selection, keyboard focus,
 * recording locks, repaired values, model validation and the prompt reset. A test calls show(),
 * whose prepare step changes the testbed before the view is built, and then reaches widgets by
 * object name through child(). Tests of delays put a ManualClock's timers in the testbed and move
 * time by hand, while answers from the server still arrive in real time and are polled for.
 */
#include "ui/settings/SettingsView.h"

#include "SettingsTestbed.h"

#include "ai/StoredCredentials.h"
#include "support/FocusRingPixels.h"
#include "support/ManualClock.h"
#include "ui/components/Appearance.h"
#include "ui/components/FocusRing.h"
#include "ui/settings/OpenRouterValidation.h"
#include "ui/settings/ProviderChecks.h"
#include "ui/settings/SettingsLockNotice.h"
#include "ui/settings/SettingsPaneSidebar.h"
#include "ui/settings/SettingsPaneSidebarButton.h"
#include "ui/settings/SettingsResultView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(SettingsPane)

// The settings screen as a whole, shown offscreen over the real provider
// settings, the test keyring and a local server playing the providers and
// OpenRouter's catalogue.
class tst_SettingsView : public QObject {
    Q_OBJECT
private:
    // Both the OpenRouter and the LM Studio tests script and count this path, so a count covers
    // requests made for either provider.
    static constexpr auto catalogPath = "/api/v1/models";
    // Owns the testbed, and through it the view; empty between tests, so view() and child() need a
    // show() first.
    std::unique_ptr<SettingsTestbed> m_bed;

    SettingsView& view() { return *m_bed->view; }

    // A screen over a fresh testbed, set up by `prepare` before it is built and shown.
    SettingsView& show(const QString& provider = QStringLiteral("OpenAI"),
                       const std::function<void(SettingsTestbed&)>& prepare = {}) {
        // The old testbed goes before the new one is built. Assigning alone would construct the
        // second while the first still lives.
        m_bed.reset();
        m_bed = std::make_unique<SettingsTestbed>(provider);
        if (prepare)
            prepare(*m_bed);
        auto& shown = m_bed->makeView();
        shown.show();
        // QVERIFY returns without a value on failure, which a function returning a reference
        // cannot do, so it sits in a lambda. A failure leaves only the lambda, but the test is
        // still marked as failed.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(&shown)); }();
        return shown;
    }

    // OpenRouter with a key and a catalogue that lists "a/bcde", online.
    static void openRouterReady(SettingsTestbed& bed) {
        // Tests that want another answer script the same path again after this call.
        bed.openAI->openRouterApiKey = QStringLiteral("sk-or-v1-0123456789");
        bed.server.script(catalogPath, FakeOpenAIServer::json(SettingsTestbed::models({"a/bcde", "meta/llama"})));
    }

    template <class T>
    T* child(const char* name) {
        auto* found = view().findChild<T*>(QString::fromLatin1(name));
        [&] { QVERIFY2(found, name); }();
        return found;
    }

    // Selects the pane as well as finding its notice, because callers go on to check visibility
    // and a notice can only count as visible when its page is. Notices are told apart by their
    // message; null means that none carries the pane's text.
    SettingsLockNotice* lockNoticeOf(SettingsPane pane) {
        view().setSelectedPane(pane);
        for (auto* notice : view().findChildren<SettingsLockNotice*>())
            if (notice->message() == SettingsLockNotice::message(pane))
                return notice;
        return nullptr;
    }

    // The marker keeps a missing key apart from one that holds an empty string, which matters
    // where a request is used up by emptying it.
    QString stored(const QString& key) { return m_bed->defaults().string(key).value_or(QStringLiteral("<absent>")); }

private slots:
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring of scripts/with-test-services");
    }

    // Runs after each data row as well. The appearance is shared by the whole process, so a dark
    // row would colour the tests after it if the scheme were not put back.
    void cleanup() {
        m_bed.reset();
        Appearance::shared().overrideScheme(Appearance::Scheme::light);
    }

    void theSidebarListsEveryPaneAndSelectsOnClick() {
        show();
        QCOMPARE(view().sidebar().width(), 248);
        QStringList titles;
        QStringList subtitles;
        // The loop ties each button to its pane and to SettingsPanes, while the literal lists
        // further down pin the order and the wording themselves. With no pane requested, general
        // is the checked one.
        for (const auto pane : SettingsPanes::all()) {
            auto* button = view().sidebar().button(pane);
            titles.append(button->accessibleName());
            subtitles.append(button->accessibleDescription());
            QCOMPARE(button->accessibleDescription(), SettingsPanes::subtitle(pane));
            QCOMPARE(button->isChecked(), pane == SettingsPane::general);
        }
        QCOMPARE(titles, (QStringList{"General", "Recording", "Transcription", "AI", "Prompt", "Advanced"}));
        // Each promises only what its pane holds.
        QCOMPARE(subtitles, (QStringList{"Interface and meeting detection.",
                                         "How audio is chunked before transcription.",
                                         "Choose the transcription engine and local models.",
                                         "Configure providers, credentials, and summary models.",
                                         "Customize the default summary template.", "Version and software updates."}));
        QTest::mouseClick(view().sidebar().button(SettingsPane::ai), Qt::LeftButton);
        QCOMPARE(view().selectedPane(), SettingsPane::ai);
        QVERIFY(view().sidebar().button(SettingsPane::ai)->isChecked());
        QVERIFY(!view().sidebar().button(SettingsPane::general)->isChecked());
        QVERIFY(child<QComboBox>("providerPicker")->isVisible());
        // A second click keeps the selection.
        QTest::mouseClick(view().sidebar().button(SettingsPane::ai), Qt::LeftButton);
        QVERIFY(view().sidebar().button(SettingsPane::ai)->isChecked());
    }

    // The names are buttons that must be visible and enabled on the pane; a pane with an empty
    // list is still walked for whatever pickers and buttons it shows. Five panes in two schemes
    // give ten rows.
    void tabReachesEveryPickerAndButtonOfAPaneWhichShowsTheRing_data() {
        QTest::addColumn<SettingsPane>("pane");
        QTest::addColumn<Appearance::Scheme>("scheme");
        QTest::addColumn<QStringList>("buttons");
        const QList<std::pair<SettingsPane, QStringList>> panes{
            {SettingsPane::recording, {}},
            {SettingsPane::transcription, {"transcriptionTestButton", "transcriptionClearButton"}},
            {SettingsPane::ai, {"testButton", "clearButton"}},
            {SettingsPane::prompt, {"resetPromptButton"}},
            {SettingsPane::advanced, {"checkForUpdatesButton"}},
        };
        for (const auto& [pane, buttons] : panes)
            for (const auto scheme : {Appearance::Scheme::light, Appearance::Scheme::dark})
                QTest::addRow("%s, %s", qPrintable(SettingsPanes::rawValue(pane)),
                              scheme == Appearance::Scheme::light ? "light" : "dark")
                    << pane << scheme << buttons;
    }
    void tabReachesEveryPickerAndButtonOfAPaneWhichShowsTheRing() {
        QFETCH(SettingsPane, pane);
        QFETCH(Appearance::Scheme, scheme);
        QFETCH(QStringList, buttons);
        // Set before the screen is built, so that it is painted in this scheme from the start.
        Appearance::shared().overrideScheme(scheme);
        // A key, so the buttons that need one are enabled.
        show(QStringLiteral("OpenAI"),
             [](SettingsTestbed& bed) {
                 bed.openAI->m_apiKey = QStringLiteral("sk-0123456789abcdefghij");
                 bed.recordingManager->transcriptionMethod = TranscriptionMethod::openAI;
             });
        view().setSelectedPane(pane);
        view().activateWindow();
        // Keyboard focus needs an active window, so the walk with Tab has to wait for it.
        QVERIFY(QTest::qWaitForWindowActive(&view()));
        QList<QWidget*> controls;
        // The search covers the whole view, including pages that are not shown, and the visible
        // and enabled tests narrow it to what Tab could reach now. Each expected name is struck
        // off when met, so whatever stays in buttons is missing, hidden or disabled and is named
        // by the check below.
        for (auto* control : view().findChildren<QWidget*>())
            if ((qobject_cast<QComboBox*>(control) || qobject_cast<QPushButton*>(control)) && control->isVisible() &&
                control->isEnabled()) {
                controls << control;
                buttons.removeOne(control->objectName());
            }
        QVERIFY2(buttons.isEmpty(), qPrintable(buttons.join(u", ")));
        const QStringList faults = FocusRingPixels::unreachedOrUnringed(controls, FocusRing::color());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
    }

    // From the pane list, Tab goes straight to the pane's controls (no stop on
    // the page around them), and each stop shows the ring.
    void everyStopOfAPaneShowsTheRing_data() {
        QTest::addColumn<SettingsPane>("pane");
        for (const SettingsPane pane : SettingsPanes::all())
            QTest::newRow(qPrintable(SettingsPanes::rawValue(pane))) << pane;
    }
    void everyStopOfAPaneShowsTheRing() {
        QFETCH(SettingsPane, pane);
        show();
        view().setSelectedPane(pane);
        view().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view()));
        // Starts the walk from the pane's own button, so the stops are met in the order a keyboard
        // user meets them when leaving the list.
        view().sidebar().button(pane)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(view().sidebar().button(pane)->hasFocus());
        // Unlike the test above, this one hands over no list of controls, so it is not limited to
        // pickers and buttons.
        const QStringList faults = FocusRingPixels::stopsWithoutRing(FocusRing::color());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u", ")));
    }

    // A name that matches is used up: the pane opens and the stored text becomes empty. Matching
    // is exact, so "Advanced" with a capital opens general and stays stored.
    void aRequestedPaneOpensWhenShown_data() {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<SettingsPane>("pane");
        QTest::addColumn<QString>("leftStored");
        QTest::newRow("ai") << "ai" << SettingsPane::ai << "";
        QTest::newRow("advanced") << "advanced" << SettingsPane::advanced << "";
        QTest::newRow("no pane of that name") << "Advanced" << SettingsPane::general << "Advanced";
        QTest::newRow("empty") << "" << SettingsPane::general << "";
    }
    void aRequestedPaneOpensWhenShown() {
        QFETCH(QString, requested);
        QFETCH(SettingsPane, pane);
        QFETCH(QString, leftStored);
        show(QStringLiteral("OpenAI"),
             [&](SettingsTestbed& bed) { bed.defaults().set(QStringLiteral("requestedSettingsPane"), requested); });
        QCOMPARE(view().selectedPane(), pane);
        QCOMPARE(stored(QStringLiteral("requestedSettingsPane")), leftStored);
    }

    void requestsWhileShownSwitchThePane() {
        show();
        // Storing the name is enough on its own. The pane is compared right after set(), with no
        // event loop in between, so the view must react within the call and empty the key again.
        m_bed->defaults().set(QStringLiteral("requestedSettingsPane"), QStringLiteral("prompt"));
        QCOMPARE(view().selectedPane(), SettingsPane::prompt);
        QCOMPARE(stored(QStringLiteral("requestedSettingsPane")), QString());
        // What requestSettingsPane() does: store the pane, then post it.
        m_bed->defaults().set(QStringLiteral("requestedSettingsPane"), QStringLiteral("ai"));
        // The stored request has already been used by now, so the post names the same pane a
        // second time and must leave it selected.
        m_bed->center.post(QStringLiteral("SettingsPaneRequested"), {{QStringLiteral("object"), QStringLiteral("ai")}});
        QCOMPARE(view().selectedPane(), SettingsPane::ai);
        QCOMPARE(stored(QStringLiteral("requestedSettingsPane")), QString());
        m_bed->center.post(QStringLiteral("SettingsPaneRequested"), {{QStringLiteral("object"), QStringLiteral("recording")}});
        QCOMPARE(view().selectedPane(), SettingsPane::recording);
        // Neither a name in the wrong case nor a post without an object may move the selection
        // from recording.
        m_bed->center.post(QStringLiteral("SettingsPaneRequested"), {{QStringLiteral("object"), QStringLiteral("AI")}});
        m_bed->center.post(QStringLiteral("SettingsPaneRequested"), {});
        QCOMPARE(view().selectedPane(), SettingsPane::recording);
    }

    // Values outside the picker's list fall back to 10 for the chunk and 0 for the debounce,
    // without rounding to a neighbour: 0.12 becomes 0, not 0.1. An absent value stays absent
    // instead of being filled in. The text "30" is replaced although the number 30 is kept, since
    // the type counts too.
    void outOfListRecordingChoicesAreRepaired_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QJsonValue>("repaired");
        const QString chunk = QStringLiteral("chunkDurationSeconds");
        const QString debounce = QStringLiteral("editor.markdownDebounceSeconds");
        QTest::newRow("chunk 15") << chunk << QJsonValue(15) << QJsonValue(10);
        QTest::newRow("chunk 30") << chunk << QJsonValue(30) << QJsonValue(30);
        QTest::newRow("chunk absent") << chunk << QJsonValue() << QJsonValue();
        QTest::newRow("chunk 7") << chunk << QJsonValue(7) << QJsonValue(10);
        QTest::newRow("chunk 0") << chunk << QJsonValue(0) << QJsonValue(10);
        QTest::newRow("chunk 120") << chunk << QJsonValue(120) << QJsonValue(10);
        QTest::newRow("chunk 60") << chunk << QJsonValue(60) << QJsonValue(60);
        QTest::newRow("chunk as text") << chunk << QJsonValue(QStringLiteral("30")) << QJsonValue(10);
        QTest::newRow("debounce 0.2") << debounce << QJsonValue(0.2) << QJsonValue(0.0);
        QTest::newRow("debounce 0.05") << debounce << QJsonValue(0.05) << QJsonValue(0.05);
        QTest::newRow("debounce absent") << debounce << QJsonValue() << QJsonValue();
        QTest::newRow("debounce 0.3") << debounce << QJsonValue(0.3) << QJsonValue(0.0);
        QTest::newRow("debounce 0.12") << debounce << QJsonValue(0.12) << QJsonValue(0.0);
        QTest::newRow("debounce 0.15") << debounce << QJsonValue(0.15) << QJsonValue(0.15);
    }
    void outOfListRecordingChoicesAreRepaired() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QJsonValue, repaired);
        show(QStringLiteral("OpenAI"), [&](SettingsTestbed& bed) { bed.defaults().set(key, value); });
        // A missing key reads as a null value here, which is how the absent rows spell their
        // expectation.
        QCOMPARE(m_bed->defaults().value(key).value_or(QJsonValue()), repaired);
    }

    void panesLockWhileRecording_data() {
        QTest::addColumn<SettingsPane>("pane");
        QTest::addColumn<QString>("message");
        QTest::newRow("transcription") << SettingsPane::transcription
                                       << "Stop the current recording to change transcription settings.";
        QTest::newRow("ai") << SettingsPane::ai << "Stop the current recording to change AI provider settings.";
        QTest::newRow("prompt") << SettingsPane::prompt << "Stop the current recording to change the summary prompt.";
    }
    void panesLockWhileRecording() {
        QFETCH(SettingsPane, pane);
        QFETCH(QString, message);
        show();
        auto* notice = lockNoticeOf(pane);
        QVERIFY(notice);
        QCOMPARE(notice->message(), message);
        QVERIFY(!notice->isVisible());
        m_bed->isRecording = true;
        // Polled, since the notice may follow the flag only after events have run.
        QTRY_VERIFY(notice->isVisible());
        // On this pane the controls themselves are checked too, not just the notice, and the
        // picker has to come back when the recording ends.
        if (pane == SettingsPane::ai) {
            QVERIFY(!child<QWidget>("aiSections")->isEnabled());
            QVERIFY(!child<QComboBox>("providerPicker")->isEnabled());
        }
        m_bed->isRecording = false;
        QTRY_VERIFY(!notice->isVisible());
        if (pane == SettingsPane::ai)
            QVERIFY(child<QComboBox>("providerPicker")->isEnabled());
    }

    void thePanesThatDoNotLockShowNoNotice() {
        show();
        m_bed->isRecording = true;
        // These are the panes without a row in panesLockWhileRecording_data(). All notices in the
        // view are checked, not just one belonging to the selected pane.
        for (const auto pane : {SettingsPane::general, SettingsPane::recording, SettingsPane::advanced}) {
            view().setSelectedPane(pane);
            // Time for a notice that must not come up.
            QTest::qWait(10);
            const auto notices = view().findChildren<SettingsLockNotice*>();
            QVERIFY(std::none_of(notices.begin(), notices.end(), [](auto* notice) { return notice->isVisible(); }));
        }
    }

    // Times the pause between typing and checking. Six keys 300 ms apart take 1800 ms, and no
    // check has begun 300 ms after the last one; another 300 ms starts it. The pause is therefore
    // over 300 and at most 600 ms, and each key starts it again.
    void fiveKeystrokesGiveOneValidation() {
        ManualClock clock;
        show(QStringLiteral("OpenRouter"), [&](SettingsTestbed& bed) {
            openRouterReady(bed);
            // Has to be in place before the view is built, so that its waits run on the manual
            // clock from the beginning.
            bed.timers = clock.timers();
        });
        view().setSelectedPane(SettingsPane::ai);
        auto* field = child<QLineEdit>("modelNameField");
        // A keystroke every 300 ms, longer in all than the check waits for typing to stop.
        for (const QChar typed : QStringLiteral("a/bcde")) {
            QTest::keyClick(field, typed.toLatin1());
            // Delivers what the key press queued before time moves, so that the pause counts from
            // this key.
            QCoreApplication::sendPostedEvents();
            clock.advance(300ms);
        }
        QCOMPARE(m_bed->openAI->openRouterModelName(), QStringLiteral("a/bcde"));
        QVERIFY(!view().openRouterValidation().isTestingModelCompat());
        QCOMPARE(m_bed->requestsTo(catalogPath), 0);
        clock.advance(300ms);
        QVERIFY(view().openRouterValidation().isTestingModelCompat());
        // The manual clock only drives timers; the request goes to the local server in real time,
        // hence the polling with a long limit.
        QTRY_COMPARE_WITH_TIMEOUT(m_bed->requestsTo(catalogPath), 1, 20000);
        auto* result = child<SettingsResultView>("modelValidationResult");
        QTRY_VERIFY_WITH_TIMEOUT(result->isVisible(), 20000);
        QCOMPARE(result->message(), QStringLiteral("Model ID is valid."));
        QVERIFY(result->isSuccess());
        // Nothing else waits to check again.
        QCOMPARE(clock.pendingCount(), 0);
        // Longer than the pause that led to the first check, so a second one left waiting would
        // show up here.
        clock.advance(700ms);
        QVERIFY(!view().openRouterValidation().isTestingModelCompat());
        QCOMPARE(m_bed->requestsTo(catalogPath), 1);
        // Typing posts nothing; the valid outcome posts once.
        QCOMPARE(m_bed->posted, 1);
    }

    void theCheckShowsItsProgress() {
        show(QStringLiteral("OpenRouter"), [](SettingsTestbed& bed) {
            openRouterReady(bed);
            bed.openAI->openRouterModelName = QStringLiteral("meta/llama");
            // Scripted after openRouterReady() so that the check hangs on its request and the
            // progress row stays up long enough to be seen, with no result beside it.
            bed.server.script(catalogPath, FakeOpenAIServer::neverAnswers());
        });
        view().setSelectedPane(SettingsPane::ai);
        QTRY_VERIFY(child<QWidget>("validatingRow")->isVisible());
        QVERIFY(view().openRouterValidation().isTestingModelCompat());
        QVERIFY(!child<SettingsResultView>("modelValidationResult")->isVisible());
    }

    void anotherProviderClearsTheCheckAndLMStudioDiscoversAtOnce() {
        show(QStringLiteral("OpenRouter"), [](SettingsTestbed& bed) {
            openRouterReady(bed);
            // Not in the scripted catalogue, so the first check ends in a failure message that the
            // provider change then has to clear.
            bed.openAI->openRouterModelName = QStringLiteral("a/nope");
        });
        view().setSelectedPane(SettingsPane::ai);
        auto* result = child<SettingsResultView>("modelValidationResult");
        QTRY_VERIFY_WITH_TIMEOUT(result->isVisible(), 20000);
        QCOMPARE(result->message(), QStringLiteral("Model ID not found on OpenRouter."));
        // An edit schedules a check; Ollama cancels it and clears the line.
        QTest::keyClicks(child<QLineEdit>("modelNameField"), QStringLiteral("x"));
        // No manual clock is used here, so the scheduled state has to be caught while the real
        // pause lasts.
        QTRY_VERIFY(view().openRouterValidation().isValidationScheduled());
        auto* picker = child<QComboBox>("providerPicker");
        picker->setCurrentIndex(picker->findText(QStringLiteral("Ollama")));
        QTRY_VERIFY(!view().openRouterValidation().isValidationScheduled());
        QVERIFY(!view().openRouterValidation().showModelTestResult());
        QCOMPARE(view().openRouterValidation().modelTestMessage(), QString());
        // LM Studio is asked on the same path, so its request is counted from here instead of from
        // zero.
        const int before = m_bed->requestsTo(catalogPath);
        m_bed->server.script(catalogPath, FakeOpenAIServer::json(SettingsTestbed::lmStudioModels({"qwen"})));
        picker->setCurrentIndex(picker->findText(QStringLiteral("LM Studio")));
        QTRY_COMPARE_WITH_TIMEOUT(m_bed->requestsTo(catalogPath), before + 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(view().providerChecks().lmStudioModelOptions().size(), 1, 20000);
        // The single model found becomes the chosen one without a pick.
        QCOMPARE(m_bed->openAI->lmStudioModelName(), QStringLiteral("qwen"));
    }

    void goingOfflineEndsTheCheckAndComingBackStartsOne() {
        ManualClock clock;
        show(QStringLiteral("OpenRouter"), [&](SettingsTestbed& bed) {
            openRouterReady(bed);
            bed.openAI->openRouterModelName = QStringLiteral("meta/llama");
            // The first check must still be open when the network goes away, so its answer is held
            // back.
            bed.server.script(catalogPath, FakeOpenAIServer::neverAnswers());
            bed.timers = clock.timers();
        });
        view().setSelectedPane(SettingsPane::ai);
        // Shown and online, the screen checks the stored id without waiting.
        QCoreApplication::sendPostedEvents();
        clock.advance(0ms);
        QVERIFY(view().openRouterValidation().isTestingModelCompat());
        // The request has to reach the server before the network drops; otherwise the later count
        // of 1 could not show that the offline edit sent nothing.
        QTRY_COMPARE_WITH_TIMEOUT(m_bed->requestsTo(catalogPath), 1, 20000);
        m_bed->network->setReachable(false);
        QTRY_VERIFY(!view().openRouterValidation().isTestingModelCompat());
        QVERIFY(!view().openRouterValidation().isValidationScheduled());
        QTRY_COMPARE(child<QLabel>("modelNote")->text(),
                     QStringLiteral("Validation resumes when you're back online. It also needs an OpenRouter key."));
        // An edit made offline hides the last line and checks nothing.
        QTest::keyClicks(child<QLineEdit>("modelNameField"), QStringLiteral("x"));
        QCOMPARE(clock.pendingCount(), 0);
        // Goes past the 600 ms within which fiveKeystrokesGiveOneValidation() sees a check begin,
        // so a pause started by the edit would have run out.
        clock.advance(800ms);
        QVERIFY(!view().openRouterValidation().isTestingModelCompat());
        QCOMPARE(m_bed->requestsTo(catalogPath), 1);
        // The offline edit turned meta/llama into meta/llamax, the one id in this new catalogue,
        // so a valid result shows that the new check uses the edited id.
        m_bed->server.script(catalogPath, FakeOpenAIServer::json(SettingsTestbed::models({"meta/llamax"})));
        m_bed->network->setReachable(true);
        QTRY_VERIFY(clock.pendingCount() > 0);
        // Coming back online needs no typing pause: the new check is due at once.
        clock.advance(0ms);
        QTRY_COMPARE_WITH_TIMEOUT(m_bed->requestsTo(catalogPath), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(view().openRouterValidation().modelTestMessage(),
                                  QStringLiteral("Model ID is valid."), 20000);
    }

    void leavingTheScreenCancelsWaitingChecks_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("hidden") << false;
        QTest::newRow("destroyed") << true;
    }
    void leavingTheScreenCancelsWaitingChecks() {
        QFETCH(bool, destroy);
        ManualClock clock;
        show(QStringLiteral("OpenRouter"), [&](SettingsTestbed& bed) {
            openRouterReady(bed);
            bed.timers = clock.timers();
        });
        view().setSelectedPane(SettingsPane::ai);
        QTest::keyClicks(child<QLineEdit>("modelNameField"), QStringLiteral("a/bcde"));
        m_bed->openAI->lmStudioBaseURL = QStringLiteral("http://127.0.0.1:1/v1");
        QTRY_VERIFY(view().openRouterValidation().isValidationScheduled());
        // Shows that something was waiting, without which the zero after leaving would prove
        // nothing.
        QVERIFY(clock.pendingCount() > 0);
        // Destroying drops only the view and keeps the testbed, so its server can still be asked
        // afterwards.
        if (destroy)
            m_bed->view.reset();
        else
            view().hide();
        QCOMPARE(clock.pendingCount(), 0);
        // Runs past the typing pause and then looks at every request the server got, not just
        // those for the catalogue.
        clock.advance(900ms);
        QCOMPARE(m_bed->server.requests().size(), 0);
    }

    void resetPromptAsksFirst_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("Reset") << "resetButton" << "";
        QTest::newRow("Cancel") << "cancelButton" << "My template {{transcript}}";
    }
    void resetPromptAsksFirst() {
        QFETCH(QString, button);
        QFETCH(QString, prompt);
        show(QStringLiteral("OpenAI"), [](SettingsTestbed& bed) {
            bed.defaults().set(QStringLiteral("defaultSystemPrompt"), QStringLiteral("My template {{transcript}}"));
        });
        // Returns while the dialog is still open, so the test can look at it and click. Until a
        // button is pressed, the stored template must stay as it was.
        view().confirmPromptReset();
        auto* alert = child<QMessageBox>("promptResetConfirmation");
        QTRY_VERIFY(alert->isVisible());
        QCOMPARE(alert->windowTitle(), QStringLiteral("Reset Prompt"));
        QCOMPARE(alert->informativeText(), QStringLiteral("This restores the built-in summary prompt."));
        QCOMPARE(stored(QStringLiteral("defaultSystemPrompt")), QStringLiteral("My template {{transcript}}"));
        QTest::mouseClick(alert->findChild<QAbstractButton*>(button), Qt::LeftButton);
        QCOMPARE(stored(QStringLiteral("defaultSystemPrompt")), prompt);
    }

    void showingTheScreenWritesAndPostsNothing() {
        show(QStringLiteral("OpenAI"), [](SettingsTestbed& bed) {
            // The stored model and the one in the provider settings agree, so the screen has no
            // difference to settle by writing.
            bed.defaults().set(QStringLiteral("openAIModel"), QStringLiteral("o1"));
            bed.openAI->selectedModel = OpenAIModel::o1;
        });
        view().setSelectedPane(SettingsPane::ai);
        // Time for a write or a post that must not come.
        QTest::qWait(100);
        QCOMPARE(child<QComboBox>("openAIModelPicker")->currentText(), QStringLiteral("O1"));
        QCOMPARE(stored(QStringLiteral("openAIModel")), QStringLiteral("o1"));
        QCOMPARE(stored(QStringLiteral("selectedProvider")), QStringLiteral("OpenAI"));
        QCOMPARE(m_bed->posted, 0);
    }
};

QTEST_MAIN(tst_SettingsView)
#include "tst_SettingsView.moc"
