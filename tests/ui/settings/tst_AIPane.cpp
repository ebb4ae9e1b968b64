/*
 * Drives the AI pane inside a whole settings screen and checks what each provider shows, stores,
 * posts and asks of a local server. A test calls show(), which builds a testbed and its view, then
 * finds widgets by object name, acts on them, and calls runPostedWork() or polls before it looks
 * at the outcome. Stored settings and scripted replies go into the callback given to show(),
 * because the screen can send a request of its own as soon as it is up. One on-device model serves
 * all tests, while the testbed is built anew by show() and dropped by cleanup().
 */
#include "ui/settings/AIPane.h"

#include "SettingsTestbed.h"

#include "ai/FakeOnDeviceLanguageModel.h"
#include "ai/StoredCredentials.h"
#include "platform/Keychain.h"
#include "support/PostedWork.h"
#include "ui/settings/ProviderChecks.h"
#include "ui/settings/SettingsResultView.h"
#include "ui/settings/SettingsSection.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// A round trip to the local server, on a loaded machine.
constexpr int roundTripMs = 20000;
} // namespace

// The AI pane for each provider, shown in the settings screen offscreen over
// the real provider settings, the test keyring and a local server.
class tst_AIPane : public QObject {
    Q_OBJECT
private:
    // Null until show() has run and again after cleanup(), so view(), child() and choose() may be
    // used only after show().
    std::unique_ptr<SettingsTestbed> m_bed;
    // The testbed is given a pointer to this model, and as the later member it is destroyed before
    // m_bed. cleanup() has to empty m_bed first, so that no testbed is left pointing at a model
    // that is gone.
    FakeOnDeviceLanguageModel m_onDevice;

    SettingsView& view() { return *m_bed->view; }

    void show(const QString& provider, const std::function<void(SettingsTestbed&)>& prepare = {}) {
        // Ends the old testbed before the next one is built. The assignment below would by itself
        // construct the new one while the old one still existed.
        m_bed.reset();
        m_bed = std::make_unique<SettingsTestbed>(provider);
        // The model and whatever `prepare` sets have to be in place before makeView(), so that the
        // view meets them from its first moment.
        m_bed->onDeviceModel = &m_onDevice;
        if (prepare)
            prepare(*m_bed);
        auto& shown = m_bed->makeView();
        shown.setSelectedPane(SettingsPane::ai);
        shown.show();
        // Widgets report isVisible() only once their window is shown, and many checks rest on
        // that. The macro returns from show() alone, so after a failure here the calling test
        // still goes on.
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        runPostedWork();
    }

    template <class T>
    T* child(const char* name) {
        auto* found = view().findChild<T*>(QString::fromLatin1(name));
        // QVERIFY2 leaves its function with a plain return, which one returning T* can't have; the
        // lambda gives it a void function to leave. A missing widget is thus recorded as a failure
        // under its name, and null is still returned.
        [&] { QVERIFY2(found, name); }();
        return found;
    }

    // Works through the picker's change of index, which brings two limits. Choosing the provider
    // that is already current emits nothing, and a text the picker lacks gives index -1, which
    // clears the selection.
    void choose(const QString& provider) {
        auto* picker = child<QComboBox>("providerPicker");
        picker->setCurrentIndex(picker->findText(provider));
        runPostedWork();
    }

    static QString validKey() { return QStringLiteral("sk-test-0123456789abcdef"); }

private slots:
    // A skip in initTestCase() skips every test of the class, so none of them writes keys to a
    // keyring outside the private session.
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring of scripts/with-test-services");
    }

    // Runs before each test and each data row, so a row that made the model available doesn't pass
    // that on to the next one.
    void init() { m_onDevice.currentAvailability = OnDeviceLanguageModel::Availability::unsupportedSystem; }
    // Runs after a failed test too, so a test that returned early leaves no screen or server state
    // behind.
    void cleanup() { m_bed.reset(); }

    // `third` is the header expected on the credentials section, which changes with the provider.
    // An empty `credential` means that the field and the clear button must be hidden; the
    // placeholder of such a row is then not compared.
    void theSectionsFollowTheProvider_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("third");
        QTest::addColumn<QString>("credential");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("testTitle");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("modelNote");
        QTest::newRow("OpenAI") << "OpenAI" << false << "Credentials" << "OpenAI API key" << "sk-..." << "Test Key"
                                << "Keys are stored in your keyring. This OpenAI field stays in sync with the "
                                   "OpenAI key in Transcription."
                                << "Versatile flagship model with a large context window.";
        QTest::newRow("OpenRouter") << "OpenRouter" << false << "Credentials" << "OpenRouter API key" << "sk-..."
                                    << "Test Key" << "Keys are stored in your keyring."
                                    << "Validation runs after you stop typing once an OpenRouter key is set. Find "
                                       "model IDs at openrouter.ai/models.";
        QTest::newRow("Apple Intelligence") << "Apple Intelligence" << false << "Connection" << "" << ""
                                            << "Check Availability"
                                            << "Uses Apple's built-in on-device model. No API key required."
                                            << "Uses Apple's built-in on-device model. No server or model name "
                                               "required.";
        // The one row with both a server section and a credential: the local server has an address
        // to edit and may also ask for a token.
        QTest::newRow("LM Studio") << "LM Studio" << true << "Credentials" << "LM Studio token"
                                   << "Optional bearer token" << "Test Connection"
                                   << "The token is optional and is only needed if you enabled auth in LM Studio. "
                                      "Tokens are stored in your keyring."
                                   << "BrindleQuorum lists downloaded LM Studio chat models automatically. Start the "
                                      "local server and make sure at least one model is available.";
        QTest::newRow("Ollama") << "Ollama" << true << "Connection" << "" << "" << "Test Connection"
                                << "Ollama usually does not require authentication when running locally."
                                << "Enter the exact local model ID exposed by Ollama, then test the connection.";
    }
    // Each row starts from OpenAI and switches, so a screen already on show has to change its
    // sections, not just build them right. In the OpenAI row the switch changes nothing, and the
    // row checks the screen as first built.
    void theSectionsFollowTheProvider() {
        QFETCH(QString, provider);
        QFETCH(bool, server);
        QFETCH(QString, third);
        QFETCH(QString, credential);
        QFETCH(QString, placeholder);
        QFETCH(QString, testTitle);
        QFETCH(QString, footer);
        QFETCH(QString, modelNote);
        show(QStringLiteral("OpenAI"));
        choose(provider);
        QCOMPARE(child<SettingsSection>("serverSection")->isVisible(), server);
        auto* credentials = child<SettingsSection>("credentialsSection");
        QCOMPARE(credentials->header(), third);
        QCOMPARE(credentials->footer(), footer);
        QCOMPARE(child<QLineEdit>("credentialField")->isVisible(), !credential.isEmpty());
        QCOMPARE(child<QPushButton>("clearButton")->isVisible(), !credential.isEmpty());
        if (!credential.isEmpty()) {
            QCOMPARE(child<QLabel>("credentialTitle")->text(), credential);
            QCOMPARE(child<QLineEdit>("credentialField")->placeholderText(), placeholder);
            QCOMPARE(child<QLineEdit>("credentialField")->echoMode(), QLineEdit::Password);
        }
        // Polled, because the title reads differently while a check is running, as
        // theButtonSaysTestingWhileATestRuns() shows.
        QTRY_COMPARE(child<QPushButton>("testButton")->text(), testTitle);
        QCOMPARE(child<QLabel>("modelNote")->text(), modelNote);
        QCOMPARE(child<QComboBox>("openAIModelPicker")->isVisible(), provider == QLatin1String("OpenAI"));
        // A typed model name is for OpenRouter and Ollama only. OpenAI and LM Studio have pickers,
        // and the on-device model has no name to give.
        QCOMPARE(child<QLineEdit>("modelNameField")->isVisible(),
                 provider == QLatin1String("OpenRouter") || provider == QLatin1String("Ollama"));
        if (server) {
            auto* baseURL = child<QLineEdit>("baseURLField");
            // The text is the address of the testbed's own server, while the placeholder names the
            // provider's default, port 11434 for Ollama and 1234 for LM Studio. Comparing both
            // shows that a stored address doesn't alter the suggested one.
            QCOMPARE(baseURL->text(), m_bed->server.url(QStringLiteral("/v1")).toString());
            const QString defaultURL = provider == QLatin1String("Ollama") ? QStringLiteral("http://127.0.0.1:11434/v1")
                                                                           : QStringLiteral("http://127.0.0.1:1234/v1");
            QCOMPARE(baseURL->placeholderText(), defaultURL);
        }
    }

    void blankInputsDisableTheButtons() {
        show(QStringLiteral("OpenAI"));
        // Both buttons are fetched once, and `test` is still used after two changes of provider.
        // The pane therefore has to keep its button and update it rather than build a new one.
        auto* test = child<QPushButton>("testButton");
        auto* clear = child<QPushButton>("clearButton");
        // Three spaces make the field non-empty, yet there is no key in it, so the rule must look
        // past white space.
        QTest::keyClicks(child<QLineEdit>("credentialField"), QStringLiteral("   "));
        runPostedWork();
        QVERIFY(!test->isEnabled());
        QVERIFY(!clear->isEnabled());
        // The keys are added to the spaces already there. The field now holds blanks followed by
        // sk-x, which counts as a key.
        QTest::keyClicks(child<QLineEdit>("credentialField"), QStringLiteral("sk-x"));
        runPostedWork();
        QVERIFY(test->isEnabled());
        QVERIFY(clear->isEnabled());
        // The on-device model needs nothing.
        choose(QStringLiteral("Apple Intelligence"));
        QVERIFY(test->isEnabled());
        // An emptied LM Studio address disables the test, token or not.
        choose(QStringLiteral("LM Studio"));
        QTest::keyClicks(child<QLineEdit>("credentialField"), QStringLiteral("token"));
        // Selecting everything first lets a single Delete empty the field, with no state in
        // between. The setting must then read as empty and not fall back to the default address,
        // or the button would stay enabled.
        child<QLineEdit>("baseURLField")->selectAll();
        QTest::keyClick(child<QLineEdit>("baseURLField"), Qt::Key_Delete);
        runPostedWork();
        QCOMPARE(m_bed->openAI->lmStudioBaseURL(), QString());
        QVERIFY(!test->isEnabled());
    }

    void typingAKeyHidesTheResultsItCouldMakeStale() {
        show(QStringLiteral("OpenAI"));
        auto& checks = view().providerChecks();
        // Both results are put in directly, without a request, so the test needs no server reply
        // and knows that there is something to hide.
        checks.applyAPIKeyTestResult(false, QStringLiteral("Old"));
        checks.applyTranscriptionKeyTestResult(false, QStringLiteral("Old"));
        runPostedWork();
        QVERIFY(child<SettingsResultView>("testResult")->isVisible());
        QTest::keyClicks(child<QLineEdit>("credentialField"), QStringLiteral("sk"));
        runPostedWork();
        QCOMPARE(m_bed->openAI->m_apiKey(), QStringLiteral("sk"));
        QVERIFY(!child<SettingsResultView>("testResult")->isVisible());
        // The transcription result goes as well, since the OpenAI key typed here is the same one
        // Transcription uses.
        QVERIFY(!checks.showTranscriptionAPIKeyTestResult());
        // Typing must not post. The actions that do raise this count by one each: clearing the
        // key, choosing a provider and choosing a model.
        QCOMPARE(m_bed->posted, 0);
    }

    void clearForgetsTheKeyEverywhere() {
        show(QStringLiteral("OpenAI"));
        // The key has to be seen in the keyring before the clear. Otherwise the later wait for its
        // absence could pass merely because nothing had been written yet.
        QTest::keyClicks(child<QLineEdit>("credentialField"), validKey());
        // A busy keyring takes its time over a first write.
        QTRY_VERIFY_WITH_TIMEOUT(Keychain::read(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey")).ok() &&
                                     Keychain::read(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey")).value(),
                                 30000);
        // The setting and the field must be empty at once, while the keyring may follow later. In
        // the wait below, ok() has to hold as well, so that a read that failed isn't taken for a
        // key that is gone.
        QTest::mouseClick(child<QPushButton>("clearButton"), Qt::LeftButton);
        runPostedWork();
        QCOMPARE(m_bed->openAI->m_apiKey(), QString());
        QCOMPARE(child<QLineEdit>("credentialField")->text(), QString());
        // The keychain forgets it on its own queue.
        QTRY_VERIFY_WITH_TIMEOUT(
            Keychain::read(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey")).ok() &&
                !Keychain::read(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey")).value(),
            30000);
        // The typing above added nothing, so this single post belongs to the clear.
        QCOMPARE(m_bed->posted, 1);
        QVERIFY(!child<QPushButton>("clearButton")->isEnabled());
    }

    void choosingAProviderPostsOnceAndHidesTheResults() {
        show(QStringLiteral("OpenAI"));
        view().providerChecks().applyAPIKeyTestResult(true, QStringLiteral("API key looks valid."));
        // Compared as a difference, so whatever was posted while the screen came up doesn't count
        // against the choice.
        const int before = m_bed->posted;
        choose(QStringLiteral("Ollama"));
        QCOMPARE(m_bed->openAI->selectedProvider(), APIProvider::ollama);
        QCOMPARE(m_bed->defaults().string(QStringLiteral("selectedProvider")), QStringLiteral("Ollama"));
        QCOMPARE(m_bed->posted, before + 1);
        QVERIFY(!child<SettingsResultView>("testResult")->isVisible());
    }

    void choosingO1StoresItAndPostsOnce() {
        show(QStringLiteral("OpenAI"));
        auto* picker = child<QComboBox>("openAIModelPicker");
        QCOMPARE(picker->count(), 5);
        // findText() matches the whole text and its case by default, so this is the label O1; what
        // must be stored is the identifier o1.
        picker->setCurrentIndex(picker->findText(QStringLiteral("O1")));
        runPostedWork();
        QCOMPARE(m_bed->defaults().string(QStringLiteral("openAIModel")), QStringLiteral("o1"));
        QCOMPARE(child<QLabel>("modelNote")->text(),
                 QStringLiteral("Largest reasoning model, best reserved for complex prompts."));
        QCOMPARE(m_bed->posted, 1);
    }

    // Both rows expect the same entry for different reasons. The name with spaces matches llama
    // once trimmed, while mistral is not on offer and the picker falls back to llama, the first
    // model the server lists.
    void theLMStudioPickerShowsWhatItOffers_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("offered, with spaces") << " llama " << "llama model";
        QTest::newRow("not offered") << "mistral" << "llama model";
    }
    void theLMStudioPickerShowsWhatItOffers() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        show(QStringLiteral("LM Studio"), [](SettingsTestbed& bed) {
            bed.server.script("/api/v1/models", FakeOpenAIServer::json(SettingsTestbed::lmStudioModels({"llama", "qwen"})));
        });
        QTRY_COMPARE_WITH_TIMEOUT(view().providerChecks().lmStudioModelOptions().size(), 2, roundTripMs);
        // A name stored after the discovery: the picker only reads it.
        m_bed->openAI->lmStudioModelName = stored;
        runPostedWork();
        auto* picker = child<QComboBox>("lmStudioModelPicker");
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->currentText(), shown);
        // Compared untrimmed: showing another entry must not write it back, so both " llama " and
        // mistral stay stored as they were.
        QCOMPARE(m_bed->openAI->lmStudioModelName(), stored);
        QCOMPARE(child<QLabel>("modelNote")->text(),
                 QStringLiteral("Choose only from models LM Studio reports on this computer."));
        const int before = m_bed->posted;
        // Only a choice in the picker writes the setting, and it stores the model's name, qwen,
        // not the label "qwen model". The checks follow without runPostedWork(), so the store and
        // the post have to happen within the call.
        picker->setCurrentIndex(picker->findText(QStringLiteral("qwen model")));
        QCOMPARE(m_bed->openAI->lmStudioModelName(), QStringLiteral("qwen"));
        QCOMPARE(m_bed->posted, before + 1);
    }

    // The same HTTP 503 is met twice. The screen's own discovery keeps quiet about it, whereas the
    // one started by the button has to show it.
    void testConnectionForLMStudioRunsTheDiscoveryAndShowsItsFailure() {
        show(QStringLiteral("LM Studio"),
             [](SettingsTestbed& bed) { bed.server.script("/api/v1/models", FakeOpenAIServer::json("", 503)); });
        // The discovery of the screen itself has asked and is over: it starts
        // on the screen's next turn, which a loaded machine may put after the
        // click below, and would then take the click's place and say nothing.
        QTRY_VERIFY_WITH_TIMEOUT(m_bed->requestsTo(QStringLiteral("/api/v1/models")) >= 1 &&
                                     !view().providerChecks().isTestingAPIKey(),
                                 roundTripMs);
        // The discovery of the screen itself said nothing.
        QVERIFY(!child<SettingsResultView>("testResult")->isVisible());
        QTest::mouseClick(child<QPushButton>("testButton"), Qt::LeftButton);
        QCOMPARE(m_bed->requestsTo(QStringLiteral("/v1/models")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(child<SettingsResultView>("testResult")->isVisible(), roundTripMs);
        // The scripted body is empty, so the message is made from the status code. When the reply
        // has a body, the body is the message, as in anErrorPageShowsAsPlainTextOnOneLine().
        QCOMPARE(child<SettingsResultView>("testResult")->message(),
                 QStringLiteral("The AI service request failed with HTTP 503."));
        QVERIFY(!child<SettingsResultView>("testResult")->isSuccess());
    }

    void theButtonSaysTestingWhileATestRuns() {
        show(QStringLiteral("OpenAI"), [](SettingsTestbed& bed) {
            // Without a key the test button would be disabled and the click below would do
            // nothing.
            bed.openAI->m_apiKey = validKey();
            bed.server.script("/v1/models", FakeOpenAIServer::neverAnswers());
        });
        auto* test = child<QPushButton>("testButton");
        QTest::mouseClick(test, Qt::LeftButton);
        runPostedWork();
        QCOMPARE(test->text(), QStringLiteral("Testing…"));
        QVERIFY(!test->isEnabled());
        // A key is stored, so it is the running test that disables this button, not an empty
        // field.
        QVERIFY(!child<QPushButton>("clearButton")->isEnabled());
        // No reply comes, so the test ends by its own time-out, which has to be shorter than
        // roundTripMs for this wait to succeed.
        QTRY_COMPARE_WITH_TIMEOUT(test->text(), QStringLiteral("Test Key"), roundTripMs);
        QCOMPARE(child<SettingsResultView>("testResult")->message(), QStringLiteral("OpenAI took too long to respond."));
    }

    // Pressed from the keyboard, Test Connection keeps the keyboard while it
    // tests: a second Space neither moves to the model name after it nor
    // replaces that name, and the button has the keyboard again afterwards.
    void theTestButtonKeepsTheKeyboardWhileItTests() {
        show(QStringLiteral("Ollama"), [](SettingsTestbed& bed) {
            bed.openAI->ollamaModelName = QStringLiteral("llama3.2");
            bed.server.script("/v1/models", FakeOpenAIServer::neverAnswers());
        });
        // focusWidget() is null while no window of the application is active, so the window has to
        // be active before the focus can be checked.
        QApplication::setActiveWindow(&view());
        QVERIFY(QTest::qWaitForWindowActive(&view()));
        auto* test = child<QPushButton>("testButton");
        test->setFocus(Qt::TabFocusReason);
        QTest::keyClick(test, Qt::Key_Space);
        runPostedWork();
        QVERIFY(!test->isEnabled());
        // Qt moves the focus on when the widget that holds it is disabled. The button has to be
        // disabled and still keep it.
        QCOMPARE(QApplication::focusWidget(), test);
        // Sent to whichever widget has the focus, not to the button by name. Had the focus moved
        // on to the model name, this Space would land there and could replace llama3.2.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        runPostedWork();
        QCOMPARE(child<QLineEdit>("modelNameField")->text(), QStringLiteral("llama3.2"));
        QCOMPARE(m_bed->openAI->ollamaModelName(), QStringLiteral("llama3.2"));
        // The server never answers: the test ends with its time-out.
        QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled(), roundTripMs);
        QCOMPARE(QApplication::focusWidget(), test);
        QVERIFY(child<SettingsResultView>("testResult")->isVisible());
        QVERIFY(!child<SettingsResultView>("testResult")->isSuccess());
    }

    void anErrorPageShowsAsPlainTextOnOneLine() {
        const QByteArray page = "<html>\n<head><title>502 Bad Gateway</title></head>\n<body><b>nginx</b> says "
                                "no</body>\n</html>";
        show(QStringLiteral("OpenAI"), [&](SettingsTestbed& bed) {
            bed.openAI->m_apiKey = validKey();
            bed.server.script("/v1/models", FakeOpenAIServer::text(page, 502, "text/html"));
        });
        view().resize(760, 900);
        QTest::mouseClick(child<QPushButton>("testButton"), Qt::LeftButton);
        auto* result = child<SettingsResultView>("testResult");
        QTRY_VERIFY_WITH_TIMEOUT(result->isVisible(), roundTripMs);
        QCOMPARE(result->message(), QString::fromUtf8(page));
        const auto labels = result->findChildren<QLabel*>();
        // The result view can hold labels without text, so the first one that has some is taken as
        // the message line.
        auto* line = *std::find_if(labels.begin(), labels.end(), [](QLabel* label) { return !label->text().isEmpty(); });
        // Left to detect the format itself, a QLabel would render this page as rich text and its
        // tags would vanish.
        QCOMPARE(line->textFormat(), Qt::PlainText);
        QVERIFY(!line->text().contains(QLatin1Char('\n')));
        // The line break after <html> has become a space, while message() above still holds the
        // page unchanged.
        QVERIFY(line->text().startsWith(QLatin1String("<html> <head><title>502")));
        // A tool tip has no plain-text setting and renders text that looks like markup, so here
        // the tags have to be escaped instead.
        QVERIFY(line->toolTip().contains(QLatin1String("&lt;b&gt;nginx&lt;/b&gt;")));
        QVERIFY(!line->toolTip().contains(QLatin1String("<b>")));
    }

    void aLockedPaneIgnoresEveryControl() {
        show(QStringLiteral("OpenAI"), [](SettingsTestbed& bed) {
            bed.openAI->m_apiKey = validKey();
            bed.isRecording = true;
        });
        // The container is disabled, and Qt disables all the widgets inside it along with it, so
        // no control needs a lock of its own.
        QVERIFY(!child<QWidget>("aiSections")->isEnabled());
        QTest::mouseClick(child<QPushButton>("testButton"), Qt::LeftButton);
        QTest::keyClicks(child<QLineEdit>("credentialField"), QStringLiteral("more"));
        runPostedWork();
        QVERIFY(!view().providerChecks().isTestingAPIKey());
        QCOMPARE(m_bed->openAI->m_apiKey(), validKey());
        // Ending the recording has to unlock the screen already on show; the view isn't built
        // again.
        m_bed->isRecording = false;
        runPostedWork();
        QVERIFY(child<QWidget>("aiSections")->isEnabled());
    }

    // The suggestion appears only when LM Studio is absent and the on-device model is available.
    // Each of the other two rows breaks one of these conditions and expects an empty footer.
    void theProviderFooterSuggestsTheOnDeviceModel_data() {
        QTest::addColumn<bool>("lmStudioInstalled");
        QTest::addColumn<OnDeviceLanguageModel::Availability>("onDevice");
        QTest::addColumn<QString>("footer");
        using A = OnDeviceLanguageModel::Availability;
        QTest::newRow("no LM Studio, ready") << false << A::available
                                             << "This computer also supports Apple Intelligence, Apple's built-in "
                                                "on-device model.";
        QTest::newRow("LM Studio installed") << true << A::available << "";
        QTest::newRow("no LM Studio, this system") << false << A::unsupportedSystem << "";
    }
    void theProviderFooterSuggestsTheOnDeviceModel() {
        QFETCH(bool, lmStudioInstalled);
        QFETCH(OnDeviceLanguageModel::Availability, onDevice);
        QFETCH(QString, footer);
        m_onDevice.currentAvailability = onDevice;
        show(QStringLiteral("OpenAI"), [&](SettingsTestbed& bed) { bed.lmStudioInstalled = lmStudioInstalled; });
        // A row that expects no footer can pass here at once, before an availability check has had
        // time to finish. The second look below is what would catch a late suggestion.
        QTRY_COMPARE(child<SettingsSection>("providerSection")->footer(), footer);
        // Time for a later check to change it: it stays.
        QTest::qWait(100);
        QCOMPARE(child<SettingsSection>("providerSection")->footer(), footer);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after it.
QTEST_MAIN(tst_AIPane)
#include "tst_AIPane.moc"
