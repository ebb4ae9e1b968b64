/*
 * Puts the step on screen for one provider at a time and compares its texts, button states, toast
 * and model picker with what that provider should give. Each test goes through show(), which
 * builds a fresh bed, coordinator and host, lets the first checks end, and points the raw members
 * at the new objects. What a check must find, such as an installed LM Studio or a server's answer,
 * is set in the prepare function before the coordinator exists. After an action, the tests run
 * posted work or wait with QTRY before they read the widgets, since the step catches up later than
 * the call that caused the change.
 */
#include "ui/onboarding/APIKeyStepView.h"

#include "OnboardingTestCase.h"
#include "ShownAPIKeyStep.h"

#include "support/PostedWork.h"
#include "ui/components/AppTextField.h"
#include "ui/components/CardView.h"
#include "ui/components/Toast.h"
#include "ui/onboarding/CheckButton.h"
#include "ui/onboarding/OnboardingCoordinator.h"
#include "ui/onboarding/ProviderKind.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// Test data columns and QFETCH find a type through its metatype, so the enum needs one to be used
// in a row.
Q_DECLARE_METATYPE(OnDeviceLanguageModel::Availability)

// The AI provider step for each provider, over the real coordinator, provider
// settings and test keyring, with a local server for LM Studio and Ollama.
class tst_APIKeyStepView : public OnboardingTestCase {
    Q_OBJECT
private:
    // Owns everything the three pointers below refer to, so they hold only until the next show()
    // or cleanup().
    std::unique_ptr<ShownAPIKeyStep> m_shown;
    OnboardingTestbed* m_bed = nullptr;
    OnboardingCoordinator* m_coordinator = nullptr;
    QWidget* m_host = nullptr;

    // The old step is destroyed first, because the assignment alone would build the new one while
    // the old one and its bed were still alive. A test must take its pointers and its step from
    // the latest call.
    APIKeyStepView& show(const QString& provider, const std::function<void(OnboardingTestbed&)>& prepare = {}) {
        m_shown.reset();
        m_shown = std::make_unique<ShownAPIKeyStep>(provider, prepare);
        m_bed = &m_shown->bed();
        m_coordinator = &m_shown->coordinator();
        m_host = &m_shown->host();
        return m_shown->step();
    }

private slots:
    // The raw pointers are not cleared here, so a test has to call show() before it uses them.
    void cleanup() {
        m_shown.reset();
        OnboardingTestCase::cleanup();
    }

    // An empty cell means that something is absent. No alternative means its button is hidden, and
    // no link means the link button is. An empty status marks a cloud provider, which shows the
    // key field in place of a status line.
    void theStepExplainsTheSelectedProvider_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("lmStudioInstalled");
        QTest::addColumn<OnDeviceLanguageModel::Availability>("onDevice");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("alternative");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("statusSymbol");
        QTest::addColumn<QString>("checkTitle");
        QTest::addColumn<QString>("link");
        using Availability = OnDeviceLanguageModel::Availability;
        // Expected at the end of the description for OpenRouter and for a missing LM Studio, where
        // the status repeats it. With LM Studio installed, the same availability brings no hint,
        // only the offer to use Apple Intelligence instead.
        const QString notEnabledHint = QStringLiteral("This computer supports Apple Intelligence. Turn it on in System "
                                                      "Settings if you want Apple's built-in on-device model.");
        QTest::newRow("OpenAI") << "OpenAI" << false << Availability::unsupportedSystem << "OpenAI API Key"
                                << "Use an OpenAI key for cloud AI note generation. You can switch to a local "
                                   "provider later in Settings."
                                << "" << "" << "" << "Validate API Key" << "https://platform.openai.com/api-keys";
        QTest::newRow("OpenRouter with the hint")
            << "OpenRouter" << false << Availability::appleIntelligenceNotEnabled << "OpenRouter API Key"
            << "Use an OpenRouter key for cloud AI note generation. You can switch to a local provider later in "
               "Settings. " + notEnabledHint
            << "" << "" << "" << "Validate OpenRouter Key" << "https://openrouter.ai/settings/keys";
        // The model is still being prepared, so the status says so, while the installed LM Studio
        // becomes the alternative.
        QTest::newRow("Apple Intelligence with LM Studio installed")
            << "Apple Intelligence" << true << Availability::modelNotReady << "Apple Intelligence"
            << "Use Apple's built-in on-device model for AI note generation on this computer."
            << "LM Studio" << "Apple Intelligence is still preparing its system model on this computer." << "apple.logo"
            << "Check Availability" << "";
        QTest::newRow("LM Studio installed") << "LM Studio" << true << Availability::appleIntelligenceNotEnabled
                                             << "LM Studio Detected"
                                             << "BrindleQuorum found LM Studio on this computer and set it as the default "
                                                "summary provider."
                                             << "Apple Intelligence"
                                             << "LM Studio is installed. Start its local server when you're ready."
                                             << "desktopcomputer" << "Check LM Studio"
                                             << "https://lmstudio.ai/docs/developer/api/quickstart";
        QTest::newRow("LM Studio missing, with the hint")
            << "LM Studio" << false << Availability::appleIntelligenceNotEnabled << "LM Studio Setup"
            << "Use LM Studio for local AI note generation on this computer. " + notEnabledHint << "Apple Intelligence"
            << "LM Studio isn't installed. " + notEnabledHint << "info.circle.fill" << "Check LM Studio"
            << "https://lmstudio.ai/docs/developer/api/quickstart";
        // With no on-device model possible on this system there is neither a hint nor an
        // alternative, and the status points to installing LM Studio or to a cloud provider.
        QTest::newRow("LM Studio missing") << "LM Studio" << false << Availability::unsupportedSystem
                                           << "LM Studio Setup"
                                           << "Use LM Studio for local AI note generation on this computer." << ""
                                           << "Install LM Studio or switch to a cloud provider later in Settings."
                                           << "info.circle.fill" << "Check LM Studio"
                                           << "https://lmstudio.ai/docs/developer/api/quickstart";
        // Both LM Studio and the on-device model are at hand in this row, yet Ollama offers
        // neither as an alternative.
        QTest::newRow("Ollama beside LM Studio") << "Ollama" << true << Availability::available << "Ollama Setup"
                                                 << "Use Ollama for local AI note generation on this computer." << ""
                                                 << "Start Ollama's OpenAI-compatible server when you're ready."
                                                 << "info.circle.fill" << "Check Ollama" << "";
    }
    void theStepExplainsTheSelectedProvider() {
        QFETCH(QString, provider);
        QFETCH(bool, lmStudioInstalled);
        QFETCH(OnDeviceLanguageModel::Availability, onDevice);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, alternative);
        QFETCH(QString, status);
        QFETCH(QString, statusSymbol);
        QFETCH(QString, checkTitle);
        QFETCH(QString, link);
        auto& step = show(provider, [&](OnboardingTestbed& bed) {
            bed.lmStudioInstalled = lmStudioInstalled;
            bed.onDevice.current = onDevice;
        });
        QTRY_COMPARE_WITH_TIMEOUT(step.title(), title, 20000);
        QCOMPARE(step.descriptionText(), description);
        // Whether LM Studio is installed is found off the main thread, after the title.
        QTRY_COMPARE_WITH_TIMEOUT(step.alternative() ? APIProviders::rawValue(*step.alternative()) : QString(),
                                  alternative, 20000);
        // isVisibleTo is true when nothing between the widget and the host is hidden, so the
        // answer does not depend on how the window system treats the host itself.
        QCOMPARE(step.alternativeButton()->isVisibleTo(m_host), !alternative.isEmpty());
        if (!alternative.isEmpty())
            QCOMPARE(step.alternativeButton()->text(), QStringLiteral("Use %1 instead").arg(alternative));
        QCOMPARE(step.statusMessage(), status);
        // The cloud rows leave the symbol empty, and for them it is not compared.
        if (!statusSymbol.isEmpty())
            QCOMPARE(step.statusSymbol(), statusSymbol);
        QCOMPARE(step.checkButton()->title(), checkTitle);
        // The field pointer is tested first because it may be null. The OpenAI row has an empty
        // status and so must show the field; the Ollama row has a status and must not.
        QCOMPARE(step.keyField() && step.keyField()->isVisibleTo(m_host), status.isEmpty());
        QCOMPARE(step.linkButton()->isVisibleTo(m_host), !link.isEmpty());
        if (!link.isEmpty()) {
            step.linkButton()->click();
            // Comparing with a list of one link also proves that the click opened it only once.
            // The bed records the link.
            QCOMPARE(m_bed->openedURLs, QList<QUrl>{QUrl(link)});
        }
    }

    // The local server's answer is set before the switch, as the new provider is checked without a
    // press of the check button. That check finds a single model, which the status names; with
    // two, it would give their number instead.
    void theAlternativeSwitchesTheProvider() {
        auto& step = show(QStringLiteral("Apple Intelligence"), [](OnboardingTestbed& bed) {
            bed.lmStudioInstalled = true;
            bed.server.script("/api/v1/models",
                              FakeOpenAIServer::json(OnboardingTestbed::lmStudioModels({{"qwen", "Qwen 7B"}})));
        });
        // The alternative appears only when the search for LM Studio has ended, so the button is
        // not clicked before that.
        QTRY_VERIFY_WITH_TIMEOUT(step.alternative().has_value(), 20000);
        step.alternativeButton()->click();
        QCOMPARE(m_bed->openAI->selectedProvider(), APIProvider::lmStudio);
        QTRY_COMPARE_WITH_TIMEOUT(step.statusMessage(),
                                  QStringLiteral("Connected to LM Studio. Found Qwen 7B."), 20000);
        QCOMPARE(step.title(), QStringLiteral("LM Studio Detected"));
        QCOMPARE(step.statusSymbol(), QStringLiteral("checkmark.circle.fill"));
    }

    // An empty key cannot be checked; one of spaces can.
    void theKeyCheckWantsAKey() {
        auto& step = show(QStringLiteral("OpenAI"));
        QVERIFY(!step.checkButton()->isEnabled());
        step.keyField()->lineEdit()->setText(QStringLiteral("   "));
        // Whatever the edit queued has to arrive before the coordinator and the button are read.
        runPostedWork();
        // The spaces reach the coordinator untrimmed, and that is enough to enable the button.
        QCOMPARE(m_coordinator->apiKey(), QStringLiteral("   "));
        QVERIFY(step.checkButton()->isEnabled());
        QVERIFY(step.keyField()->isSecure());
    }

    // The check waits for its delay on the bed's clock, which the test moves. That leaves a sure
    // moment between the click and the advance in which the busy state can be seen, without racing
    // the result.
    void aPassedKeyIsShownAsValidated() {
        auto& step = show(QStringLiteral("OpenRouter"));
        const QString key = QStringLiteral("sk-or-v1-") + QString(40, QLatin1Char('r'));
        step.keyField()->lineEdit()->setText(key);
        runPostedWork();
        step.checkButton()->click();
        runPostedWork();
        QVERIFY(step.checkButton()->isBusy());
        // Being disabled while busy keeps a second click from starting another check.
        QVERIFY(!step.checkButton()->isEnabled());
        m_bed->clock.advance(OnboardingCoordinator::keyCheckDelay);
        QTRY_VERIFY_WITH_TIMEOUT(m_coordinator->apiKeyValidated(), 20000);
        // The coordinator's flag can be set before the widgets have followed it, so posted work
        // runs once more before they are read.
        runPostedWork();
        QVERIFY(step.keyField()->showsValidation());
        QVERIFY(step.keyField()->isValid());
        QVERIFY(step.showsValidatedLine());
        QVERIFY(step.toast()->isPresented());
        QCOMPARE(step.toast()->message(), QStringLiteral("OpenRouter key validated."));
        // The key lands in the OpenRouter setting, as that is the selected provider.
        QCOMPARE(m_bed->openAI->openRouterApiKey(), key);
    }

    void aFailedKeyShowsWhy() {
        auto& step = show(QStringLiteral("OpenAI"));
        step.keyField()->lineEdit()->setText(QStringLiteral("sk-short"));
        runPostedWork();
        step.checkButton()->click();
        m_bed->clock.advance(OnboardingCoordinator::keyCheckDelay);
        // Waits for the error and not for the validated flag, which is false from the start and
        // would not tell a failed check from one still running.
        QTRY_VERIFY_WITH_TIMEOUT(!m_coordinator->apiKeyErrorMessage().isEmpty(), 20000);
        runPostedWork();
        // A field that shows validation but is not valid is in its failed state; before a check it
        // would show no verdict at all.
        QVERIFY(step.keyField()->showsValidation());
        QVERIFY(!step.keyField()->isValid());
        QVERIFY(!step.showsValidatedLine());
        QVERIFY(!step.toast()->isPresented());
    }

    void aPassedLocalCheckShowsItsToast_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("status");
        QTest::newRow("Apple Intelligence") << "Apple Intelligence" << "Apple Intelligence is ready."
                                            << "Apple Intelligence is ready on this computer.";
        QTest::newRow("LM Studio") << "LM Studio" << "LM Studio connection looks good."
                                   << "Connected to LM Studio. Found 2 downloaded chat models.";
        QTest::newRow("LM Studio without models") << "LM Studio" << "LM Studio connection looks good."
                                                  << "Connected to LM Studio, but no downloaded chat models were "
                                                     "returned yet.";
        QTest::newRow("Ollama") << "Ollama" << "Ollama connection looks good." << "Connected to Ollama.";
    }
    void aPassedLocalCheckShowsItsToast() {
        QFETCH(QString, provider);
        QFETCH(QString, toast);
        QFETCH(QString, status);
        // The expected status also decides what the server lists. Only the third row has "no
        // downloaded" in it, so that row gets an empty list, while the LM Studio row above gets A
        // and B and must report 2 models.
        const bool withModels = !status.contains(QLatin1String("no downloaded"));
        // All the answers are set for every row, so the test does not have to branch on the
        // provider.
        auto& step = show(provider, [&](OnboardingTestbed& bed) {
            bed.onDevice.current = OnDeviceLanguageModel::Availability::available;
            bed.server.script("/api/v1/models",
                              FakeOpenAIServer::json(OnboardingTestbed::lmStudioModels(
                                  withModels ? QList<std::pair<QString, QString>>{{"a", "A"}, {"b", "B"}}
                                             : QList<std::pair<QString, QString>>{})));
            bed.server.script("/v1/models", FakeOpenAIServer::json(R"({"data":[{"id":"llama3.2"}]})"));
        });
        step.checkButton()->click();
        // The toast is the sign to wait for, since the status may already read the same from the
        // checks made when the step was shown.
        QTRY_VERIFY_WITH_TIMEOUT(step.toast()->isPresented(), 20000);
        QCOMPARE(step.toast()->message(), toast);
        runPostedWork();
        QCOMPARE(step.statusMessage(), status);
        // An empty list still passes the check, as the server did answer, but it leaves nothing to
        // pick. The picker therefore needs LM Studio as well as at least one model.
        QCOMPARE(step.modelPicker()->isVisibleTo(m_host),
                 provider == QLatin1String("LM Studio") && withModels);
    }

    // Each local server's status names that server, taken from its own row of
    // the providers' table, before a check and after one that passed: a server
    // added to the table never borrows another's name.
    void theStatusNamesItsOwnLocalServer_data() {
        QTest::addColumn<QString>("provider");
        for (const APIProvider provider : APIProviders::allCases)
            if (ProviderTraits::of(provider).isLocalServer())
                QTest::newRow(ProviderTraits::of(provider).name) << APIProviders::rawValue(provider);
    }
    void theStatusNamesItsOwnLocalServer() {
        QFETCH(QString, provider);
        // A message fails if it lacks the provider's own name or holds that of another provider
        // that is not a cloud one. Cloud names are let through: "Start Ollama's OpenAI-compatible
        // server when you're ready." contains OpenAI, yet Ollama is the only local name in it.
        const auto namesOnlyItself = [&provider](const QString& message) {
            if (!message.contains(provider))
                return false;
            for (const APIProvider other : APIProviders::allCases)
                if (!ProviderKind::isCloud(other) && APIProviders::rawValue(other) != provider &&
                    message.contains(APIProviders::rawValue(other)))
                    return false;
            return true;
        };
        auto& step = show(provider, [](OnboardingTestbed& bed) {
            // An availability of appleIntelligenceNotEnabled could add the hint to the status, and
            // the hint names Apple Intelligence, which the test would count as another provider's
            // name.
            bed.onDevice.current = OnDeviceLanguageModel::Availability::available;
            bed.server.script("/api/v1/models",
                              FakeOpenAIServer::json(OnboardingTestbed::lmStudioModels({{"a", "A"}})));
            bed.server.script("/v1/models", FakeOpenAIServer::json(R"({"data":[{"id":"a"}]})"));
        });
        QVERIFY2(namesOnlyItself(step.statusMessage()), qPrintable(step.statusMessage()));
        step.checkButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(step.toast()->isPresented(), 20000);
        runPostedWork();
        QCOMPARE(step.statusSymbol(), QStringLiteral("checkmark.circle.fill"));
        QVERIFY2(namesOnlyItself(step.statusMessage()), qPrintable(step.statusMessage()));
    }

    // The message inside the server's 503 answer becomes the status word for word, tags included,
    // and no toast appears.
    void aFailedLocalCheckShowsTheError() {
        auto& step = show(QStringLiteral("Ollama"), [](OnboardingTestbed& bed) {
            bed.server.script("/v1/models", FakeOpenAIServer::json(R"({"error":{"message":"no <b>models</b>"}})", 503));
        });
        step.checkButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(step.statusMessage(), QStringLiteral("no <b>models</b>"), 20000);
        QCOMPARE(step.statusSymbol(), QStringLiteral("xmark.circle.fill"));
        // A label left on automatic format would take the tags for markup and show bold text.
        // Plain text keeps what a server sends from being rendered.
        auto* message = step.findChild<QLabel*>(QStringLiteral("statusMessage"));
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QVERIFY(!step.toast()->isPresented());
    }

    // The picker shows the stored model when it is listed (compared trimmed),
    // else the first one, and writes only what the user picks.
    void thePickerShowsTheStoredModel_data() {
        // " mistral " matches the listed "mistral" once trimmed. "gone" matches nothing, so the
        // first entry, qwen, is shown, just as when nothing is stored.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("listed, with spaces") << " mistral " << "mistral";
        QTest::newRow("not listed") << "gone" << "qwen";
        QTest::newRow("nothing stored") << "" << "qwen";
    }
    void thePickerShowsTheStoredModel() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        auto& step = show(QStringLiteral("LM Studio"));
        m_bed->openAI->lmStudioModelName = stored;
        // The model list is written straight to the coordinator, and only after show(), when the
        // first checks have ended and can no longer replace it.
        m_coordinator->lmStudioServerReachable = true;
        m_coordinator->lmStudioAvailableModels = QList<SummaryModelOption>{
            {QStringLiteral("qwen"), QStringLiteral("Qwen")}, {QStringLiteral("mistral"), QStringLiteral("Mistral")}};
        runPostedWork();
        QCOMPARE(step.modelPicker()->count(), 2);
        QCOMPARE(step.modelPicker()->currentData().toString(), shown);
        QCOMPARE(step.modelPicker()->currentText(), shown == QLatin1String("qwen") ? "Qwen" : "Mistral");
        // Falling back to the first model must not change the setting: with "gone" stored, the
        // picker shows qwen and the setting still says "gone". The spaces around " mistral " stay
        // as well.
        QCOMPARE(m_bed->openAI->lmStudioModelName(), stored);

        // Changing the index from code does not send activated, which QComboBox keeps for a choice
        // by the user. The test sends it by hand to play that choice.
        step.modelPicker()->setCurrentIndex(1);
        emit step.modelPicker()->activated(1);
        runPostedWork();
        // Index 1 is mistral. In the first row it was already shown, so picking it again replaces
        // " mistral " by the listed form without spaces.
        QCOMPARE(m_bed->openAI->lmStudioModelName(), QStringLiteral("mistral"));
        QCOMPARE(step.modelPicker()->currentData().toString(), QStringLiteral("mistral"));
    }

    // Each list starts with the card's heading, followed by its lines from top to bottom.
    void theCardExplainsTheProviderKind_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("OpenRouter") << "OpenRouter"
                                    << QStringList{"Why use a cloud provider", "You pay OpenRouter directly for usage.",
                                                   "Your summaries go straight to the provider you choose.",
                                                   "You can switch to LM Studio or Ollama later in Settings."};
        QTest::newRow("Ollama") << "Ollama"
                                << QStringList{"How local AI setup works",
                                               "AI note generation stays on this computer while you use local models.",
                                               "Load a chat model in Ollama before you test the connection.",
                                               "BrindleQuorum expects the OpenAI-compatible server at "
                                               "http://127.0.0.1:11434/v1."};
        QTest::newRow("Apple Intelligence")
            << "Apple Intelligence"
            << QStringList{"How Apple Intelligence works",
                           "AI note generation stays on this computer while you use Apple Intelligence.",
                           "No API key, local server, or model ID is required.",
                           "Apple Intelligence must be enabled and ready on this computer."};
    }
    void theCardExplainsTheProviderKind() {
        QFETCH(QString, provider);
        QFETCH(QStringList, texts);
        auto& step = show(provider);
        // The whole list is compared, so a missing, extra or misplaced line fails as well as a
        // wrong word. Labels without text are left out.
        QStringList shown;
        for (auto* label : step.infoCard()->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                shown.append(label->text());
        QCOMPARE(shown, texts);
    }
};

// With Qt Widgets in use, this makes the QApplication that has to exist before the first widget.
QTEST_MAIN(tst_APIKeyStepView)
#include "tst_APIKeyStepView.moc"
