/*
 * Checks how AppleIntelligenceService reports availability and generates text, using a scripted
 * model except where a test asks for the system's own. One data-driven test maps each availability
 * to status, message and hint. The others go through generate, wait in awaitResult while the event
 * loop delivers the answer, then compare the result and the sessions the fake recorded. Each test
 * makes its own fake, so recorded sessions do not carry over from one to the next.
 */
#include "ai/AppleIntelligenceService.h"

#include "AwaitResult.h"
#include "FakeOnDeviceLanguageModel.h"

using Availability = OnDeviceLanguageModel::Availability;

class tst_AppleIntelligenceService : public QObject {
    Q_OBJECT
private:
    // Runs one request with the fixed prompt and gives back its result, or nothing when no answer
    // came within the limit.
    std::optional<Result<QString>> generate(FakeOnDeviceLanguageModel& model, const std::optional<QString>& instructions,
                                            std::optional<int> maximumTokens = std::nullopt,
                                            std::optional<double> temperature = 0.2) {
        return awaitResult<QString>([&](QObject* context, auto completion) {
            AppleIntelligenceService::generate(instructions, QStringLiteral("Prompt"), maximumTokens, temperature,
                                               context, completion, model);
        });
    }

private slots:
    void statusMessageAndHint_data() {
        QTest::addColumn<Availability>("availability");
        QTest::addColumn<AppleIntelligenceAvailability>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("hint");
        // Asks the system's own model, so this row passes only where that model reports a state
        // mapped to unsupported.
        QTest::newRow("this system") << OnDeviceLanguageModel::systemDefault().availability()
                                     << AppleIntelligenceAvailability::unsupported
                                     << "Apple Intelligence requires macOS 26 or later." << QString();
        // An available model has no message but still a hint; the null message is how the test
        // below recognises it.
        QTest::newRow("available") << Availability::available << AppleIntelligenceAvailability::available << QString()
                                   << "This computer also supports Apple Intelligence, Apple's built-in on-device model.";
        QTest::newRow("turned off") << Availability::appleIntelligenceNotEnabled
                                    << AppleIntelligenceAvailability::notEnabled
                                    << "Turn on Apple Intelligence in System Settings, then try again."
                                    << "This computer supports Apple Intelligence. Turn it on in System Settings if you "
                                       "want Apple's built-in on-device model.";
        QTest::newRow("model not ready") << Availability::modelNotReady << AppleIntelligenceAvailability::modelNotReady
                                         << "Apple Intelligence is still preparing its system model on this computer."
                                         << "This computer supports Apple Intelligence. Let macOS finish preparing the "
                                            "system model if you want a built-in local option.";
        QTest::newRow("not eligible") << Availability::deviceNotEligible
                                      << AppleIntelligenceAvailability::deviceNotEligible
                                      << "Apple Intelligence is not supported on this computer." << QString();
        QTest::newRow("other reason") << Availability::otherReason << AppleIntelligenceAvailability::unsupported
                                      << "Apple Intelligence requires macOS 26 or later." << QString();
    }
    void statusMessageAndHint() {
        QFETCH(Availability, availability);
        QFETCH(AppleIntelligenceAvailability, status);
        QFETCH(QString, message);
        QFETCH(QString, hint);
        FakeOnDeviceLanguageModel model;
        model.currentAvailability = availability;
        QCOMPARE(AppleIntelligenceService::availabilityStatus(model), status);
        QCOMPARE(AppleIntelligenceService::isAvailable(model), message.isNull());
        // value_or turns an absent text into a null string, which QCOMPARE takes as equal to an
        // empty one, so the two cannot be told apart here.
        QCOMPARE(AppleIntelligenceService::unavailableMessage(model).value_or(QString()), message);
        QCOMPARE(AppleIntelligenceService::setupHint(model).value_or(QString()), hint);
    }

    void unavailableModelFailsWithoutASession() {
        auto result = awaitResult<QString>([](QObject* context, auto completion) {
            AppleIntelligenceService::generate(std::nullopt, QStringLiteral("Prompt"), 30, 0.2, context,
                                               completion, OnDeviceLanguageModel::systemDefault());
        });
        // Tests the optional first: it is empty when the wait ran out, and reading the error would
        // then be undefined.
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().description, QStringLiteral("Apple Intelligence requires macOS 26 or later."));

        FakeOnDeviceLanguageModel model;
        model.currentAvailability = Availability::deviceNotEligible;
        result = generate(model, QStringLiteral("Instructions"));
        QCOMPARE(result->error().description, QStringLiteral("Apple Intelligence is not supported on this computer."));
        // The fake records a session on entry to respond, so an empty list shows that the refusal
        // came before the model was asked.
        QVERIFY(model.sessions.isEmpty());
    }

    void sessionsGetInstructionsAndOptionsAsGiven() {
        FakeOnDeviceLanguageModel model;
        // The spaces and the line break are there to show that the answer comes back trimmed.
        model.nextResponse = QStringLiteral("  Title\n");
        QCOMPARE(generate(model, QString(), 30, 0.2)->value(), QStringLiteral("Title"));
        QCOMPARE(generate(model, QStringLiteral("  "), std::nullopt, 0.2)->value(), QStringLiteral("Title"));
        QCOMPARE(model.sessions.size(), 2);
        // Empty instructions are dropped, while the two spaces of the second call reach the model
        // unchanged.
        QVERIFY(!model.sessions[0].instructions);
        QCOMPARE(model.sessions[0].options.maximumResponseTokens, std::optional<int>(30));
        QCOMPARE(model.sessions[0].options.temperature, std::optional<double>(0.2));
        QCOMPARE(model.sessions[1].instructions, std::optional<QString>("  "));
        QVERIFY(!model.sessions[1].options.maximumResponseTokens);
        QCOMPARE(model.sessions[1].prompt, QStringLiteral("Prompt"));
    }

    void blankOrFailedAnswers() {
        FakeOnDeviceLanguageModel model;
        // Only whitespace, so trimming leaves nothing and the service has to report an error of
        // its own.
        model.nextResponse = QStringLiteral(" \n\t ");
        auto result = generate(model, std::nullopt);
        QCOMPARE(result->error(), AppleIntelligenceServiceError::emptyResponse());
        QCOMPARE(result->error().description, QStringLiteral("Apple Intelligence returned an empty response."));
        const Error modelError{QStringLiteral("Model"), 7, QStringLiteral("Context window exceeded")};
        model.nextResponse = modelError;
        // The model's error has to arrive as it was given, number 7 and text included, and not be
        // replaced by one of the service's.
        QCOMPARE(generate(model, std::nullopt)->error(), modelError);
    }
};

// The guiless main still provides an event loop, which the fake's posted answers need to arrive.
QTEST_GUILESS_MAIN(tst_AppleIntelligenceService)
#include "tst_AppleIntelligenceService.moc"
