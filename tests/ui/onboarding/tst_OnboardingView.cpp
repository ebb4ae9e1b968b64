/*
 * Drives the onboarding window with keys, clicks and step changes, then checks where the
 * coordinator stands, which widget has the keyboard and what was stored. A test starts with
 * show(), which builds a fresh testbed and a view over its services, and then uses goTo() and
 * grant() to reach the state it needs. Coordinator changes reach the widgets through posted work,
 * so most actions are followed by runPostedWork() before the widgets are read. The key check and
 * the delayed advance run on the bed's clock and move when a test advances it, while answers from
 * the scripted server and animations take real time and are polled. The view has to be destroyed
 * before the bed it was built on.
 */
#include "ui/onboarding/OnboardingView.h"

#include "OnboardingTestCase.h"

#include "ai/KeychainManager.h"
#include "audio/PermissionsManager.h"
#include "support/FocusRingPixels.h"
#include "support/PostedWork.h"
#include "ui/components/AppButton.h"
#include "ui/components/AppTextField.h"
#include "ui/components/Appearance.h"
#include "ui/components/FocusRing.h"
#include "ui/components/Toast.h"
#include "ui/onboarding/APIKeyStepView.h"
#include "ui/onboarding/CheckButton.h"
#include "ui/onboarding/CompletionStepView.h"
#include "ui/onboarding/OnboardingCoordinator.h"
#include "ui/onboarding/OnboardingHeader.h"
#include "ui/onboarding/PermissionItem.h"
#include "ui/onboarding/PermissionsStepView.h"
#include "ui/onboarding/StepGaps.h"
#include "ui/onboarding/WelcomeBackStepView.h"
#include "ui/onboarding/WelcomeStepView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>

// Qt Test stores row values by their meta-type, so the enum has to be declared here, at namespace
// scope, before addColumn and QFETCH use it as a column type.
Q_DECLARE_METATYPE(OnboardingStep)

// The onboarding's window content: header, step, footer and keys, over the
// real coordinator, provider settings and test keyring; the permission checks
// go to a sound server that never answers, so the flags are the test's.
class tst_OnboardingView : public OnboardingTestCase {
    Q_OBJECT
private:
    // Members are destroyed in reverse order of declaration, so keeping the bed above the view
    // lets the view go first even without an explicit reset.
    std::unique_ptr<OnboardingTestbed> m_bed;
    std::unique_ptr<OnboardingView> m_view;

    // Replaces any earlier window with a new one for the given provider and returns it active,
    // with its posted work done. The prepare hook runs once the bed exists but before the view is
    // built, so whatever it sets, such as server scripts or installed apps, is already there when
    // the view first looks.
    OnboardingView& show(const QString& provider = QStringLiteral("OpenAI"), bool returningUser = false,
                         const std::function<void(OnboardingTestbed&)>& prepare = {}) {
        // The assignment to m_bed destroys the previous testbed, whose services the old view was
        // given, so the old view has to go first.
        m_view.reset();
        m_bed = std::make_unique<OnboardingTestbed>(provider);
        // A default-constructed std::function is false here; calling it empty would throw
        // std::bad_function_call.
        if (prepare)
            prepare(*m_bed);
        m_view = std::make_unique<OnboardingView>(returningUser, nullptr, m_bed->services());
        // This height is the roomy case that aShortWindowClosesUpTheStepsGaps measures against and
        // later returns to, so change both together.
        m_view->resize(980, 780);
        m_view->show();
        QApplication::setActiveWindow(m_view.get());
        // QVERIFY leaves its function with a plain return when it fails, which would not compile
        // in a function returning a reference. The lambda gives it a void function to return from.
        // Focus checks need the window active, since QApplication::focusWidget() is null while the
        // application has no active window.
        [&] { QVERIFY(QTest::qWaitForWindowActive(m_view.get())); }();
        runPostedWork();
        return *m_view;
    }

    // Dereferences the view, so it may be called only between show() and the reset of m_view.
    OnboardingCoordinator& coordinator() { return m_view->coordinator(); }

    // Writes the flags directly, without going through a permission request. Both are written each
    // time, so grant(true, false) also takes back a system audio permission granted earlier.
    void grant(bool microphone, bool systemAudio) {
        coordinator().permissionsManager().microphonePermissionGranted = microphone;
        coordinator().permissionsManager().systemAudioPermissionGranted = systemAudio;
        runPostedWork();
    }

    // Jumps straight to a step without passing the conditions the buttons apply: the AI step can
    // be reached this way with no permission granted.
    void goTo(OnboardingStep step) {
        coordinator().goToStep(step);
        runPostedWork();
    }

    // Looks at all buttons below the view, not just the one last pressed, so press() needn't know
    // which button a key will trigger.
    bool noButtonIsDown() const {
        const auto buttons = m_view->findChildren<QAbstractButton*>();
        return std::none_of(buttons.begin(), buttons.end(),
                            [](QAbstractButton* button) { return button->isDown(); });
    }

    // A button's shortcut clicks it after a short press animation: the key
    // has done its work once every button is up again.
    void press(Qt::Key key) {
        // The key goes where real typing would go. With no focused widget it goes to the window
        // itself, so window-level keys such as Return and Left can still be tried.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_view.get(), key);
        QTRY_VERIFY(noButtonIsDown());
        runPostedWork();
    }

    // The cast gives null on another step and the result is dereferenced unchecked, so the AI step
    // must be showing when this is called.
    APIKeyStepView& apiKeyStep() { return *qobject_cast<APIKeyStepView*>(m_view->stepView()); }

    // The AI step with a key that passes, checked: the toast is up and the advance is waiting.
    void passACheck() {
        goTo(OnboardingStep::apiKey);
        // The prefix and 40 letters make a key of 43 characters, which the check accepts;
        // "sk-short" is the counterpart it refuses.
        apiKeyStep().keyField()->lineEdit()->setText(QStringLiteral("sk-") + QString(40, QLatin1Char('k')));
        runPostedWork();
        apiKeyStep().checkButton()->click();
        // Advances by exactly the check's delay. The check finishes, but the wait of
        // APIKeyStepView::advanceDelay that follows has not run down, so callers still find the AI
        // step and can act before the move.
        m_bed->clock.advance(OnboardingCoordinator::keyCheckDelay);
        QVERIFY(coordinator().apiKeyValidated());
        runPostedWork();
    }

private slots:
    // Qt Test runs this after each test function and each of its data rows. It hides the base
    // class's slot of the same name, so that one has to be called by hand, and it comes last, when
    // view and bed are gone.
    void cleanup() {
        m_view.reset();
        m_bed.reset();
        OnboardingTestCase::cleanup();
    }

    // Values are streamed into a row by position, so each row has to follow the order and types of
    // these columns.
    void theFrameFollowsTheStep_data() {
        QTest::addColumn<OnboardingStep>("step");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("systemAudio");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("footer");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        const auto step = [](OnboardingStep value) { return value; };
        // Progress is the step's number over four, so step 1 gives 0.25 and step 3 gives 0.75. The
        // welcome step hides the footer, yet its button still has a caption and an enabled state,
        // and the row pins those too.
        QTest::newRow("welcome") << step(OnboardingStep::welcome) << "OpenAI" << false << false << "Setup 1 of 4"
                                 << 0.25 << false << false << "Continue" << true;
        // The three permissions rows cover no flag and each flag alone, and in all three the
        // button is disabled. The case with both flags is in
        // returnOnThePermissionsStepWaitsForBoth.
        QTest::newRow("permissions, none") << step(OnboardingStep::permissions) << "OpenAI" << false << false
                                           << "Setup 2 of 4" << 0.5 << true << true << "Continue" << false;
        QTest::newRow("permissions, microphone") << step(OnboardingStep::permissions) << "OpenAI" << true << false
                                                 << "Setup 2 of 4" << 0.5 << true << true << "Continue" << false;
        QTest::newRow("permissions, system audio") << step(OnboardingStep::permissions) << "OpenAI" << false << true
                                                   << "Setup 2 of 4" << 0.5 << true << true << "Continue" << false;
        // These two providers take a typed key, so with no key checked yet the button offers to
        // skip the step.
        for (const QString provider : {"OpenAI", "OpenRouter"})
            QTest::addRow("AI step, %s", qPrintable(provider))
                << step(OnboardingStep::apiKey) << provider << false << false << "Setup 3 of 4" << 0.75 << true
                << true << "Skip" << true;
        // These three need no typed key, so there is nothing to skip and the button says
        // "Continue".
        for (const QString provider : {"Apple Intelligence", "LM Studio", "Ollama"})
            QTest::addRow("AI step, %s", qPrintable(provider))
                << step(OnboardingStep::apiKey) << provider << false << false << "Setup 3 of 4" << 0.75 << true
                << true << "Continue" << true;
        QTest::newRow("completion") << step(OnboardingStep::completion) << "OpenAI" << false << false
                                    << "Setup 4 of 4" << 1.0 << true << true << "Get Started" << true;
    }
    void theFrameFollowsTheStep() {
        QFETCH(OnboardingStep, step);
        QFETCH(QString, provider);
        QFETCH(bool, microphone);
        QFETCH(bool, systemAudio);
        QFETCH(QString, counter);
        QFETCH(double, progress);
        QFETCH(bool, back);
        QFETCH(bool, footer);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        show(provider);
        goTo(step);
        // The flags change after the step is on screen, so the frame has to follow a permission
        // change and not only read the flags on arrival.
        grant(microphone, systemAudio);
        QCOMPARE(coordinator().currentStep(), step);
        QCOMPARE(m_view->header()->counterText(), counter);
        QCOMPARE(m_view->header()->progress(), progress);
        QCOMPARE(m_view->backButton()->isVisible(), back);
        QCOMPARE(m_view->footer()->isVisible(), footer);
        QCOMPARE(m_view->primaryButton()->text(), caption);
        QCOMPARE(m_view->primaryButton()->isEnabled(), enabled);
        // isDisabled() is not a QWidget method; it is the button's own account of its state, and
        // it has to agree with Qt's enabled flag.
        QCOMPARE(m_view->primaryButton()->isDisabled(), !enabled);
    }

    void theCaptionFollowsTheProvider() {
        show(QStringLiteral("Apple Intelligence"), false, [](OnboardingTestbed& bed) { bed.lmStudioInstalled = true; });
        goTo(OnboardingStep::apiKey);
        QCOMPARE(m_view->primaryButton()->text(), QStringLiteral("Continue"));
        // The provider changes while the AI step stays open, so the caption has to follow the
        // selection: "Continue" for Apple Intelligence turns into "Skip" for OpenRouter without a
        // step change.
        coordinator().selectProvider(APIProvider::openRouter);
        runPostedWork();
        QCOMPARE(m_view->primaryButton()->text(), QStringLiteral("Skip"));
    }

    // Continue, and Return with it, waits for both permission flags; the
    // platform's own microphone status does not count here.
    void returnOnThePermissionsStepWaitsForBoth() {
        show();
        goTo(OnboardingStep::permissions);
        press(Qt::Key_Return);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::permissions);
        // One flag alone must change nothing: the button stays disabled and Return leaves the step
        // where it is.
        grant(true, false);
        press(Qt::Key_Return);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::permissions);
        grant(true, true);
        QVERIFY(m_view->primaryButton()->isEnabled());
        press(Qt::Key_Return);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::apiKey);
    }

    // Wrapped texts get all the lines they need, and a check button's title fits it.
    void theStepsShowTheirTextsWhole_data() {
        QTest::addColumn<OnboardingStep>("step");
        QTest::addColumn<QString>("provider");
        // Qt Test stores a plain string literal streamed into a row as a QString, so it fits the
        // QString column without a wrapper.
        QTest::newRow("welcome") << OnboardingStep::welcome << "OpenAI";
        QTest::newRow("permissions") << OnboardingStep::permissions << "OpenAI";
        for (const QString provider : {"OpenAI", "OpenRouter", "Apple Intelligence", "LM Studio", "Ollama"})
            QTest::addRow("AI step, %s", qPrintable(provider)) << OnboardingStep::apiKey << provider;
        QTest::newRow("completion") << OnboardingStep::completion << "OpenAI";
    }
    void theStepsShowTheirTextsWhole() {
        QFETCH(OnboardingStep, step);
        QFETCH(QString, provider);
        // Both settings are made before the view exists. They give the provider rows something to
        // lay out: an on-device model that is not enabled, and a server listing two models.
        show(provider, false, [](OnboardingTestbed& bed) {
            bed.onDevice.current = OnDeviceLanguageModel::Availability::appleIntelligenceNotEnabled;
            bed.server.script("/api/v1/models", FakeOpenAIServer::json(OnboardingTestbed::lmStudioModels(
                                                    {{"qwen", "Qwen"}, {"llama", "Llama"}})));
        });
        goTo(step);
        // The step's own checks (the local server's models, the on-device model) have
        // answered, and the layout has taken in what they brought.
        QTRY_VERIFY_WITH_TIMEOUT(!coordinator().isValidatingAPIKey(), 20000);
        runPostedWork();
        for (auto* label : m_view->stepView()->findChildren<QLabel*>()) {
            // Hidden, single-line and empty labels are passed over, since heightForWidth() says
            // something useful only for wrapped text. isVisibleTo() asks about hidden parents up
            // to the window, so a label that is merely scrolled out of sight is still checked.
            if (!label->isVisibleTo(m_view.get()) || !label->wordWrap() || label->text().isEmpty())
                continue;
            // The layout may need another round to settle, hence the retry. A text that wraps to
            // three lines at the label's present width fails if the label is only two lines high,
            // and the failure prints that text.
            QTRY_VERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        }
        // The title needs its own width plus the padding on both sides: a title 90 pixels wide
        // with a padding of 12 needs a button of at least 114.
        for (auto* button : m_view->stepView()->findChildren<CheckButton*>())
            QVERIFY(button->width() >= QFontMetrics(AppButton::fontFor(button->size())).horizontalAdvance(button->title()) +
                                           2 * AppButton::paddingFor(button->size()).width());
    }

    // A click that lands before the button shows a step that has just
    // changed is judged by that step.
    void aClickBeforeTheRedrawIsJudgedByTheNewStep() {
        show();
        goTo(OnboardingStep::apiKey);
        QVERIFY(m_view->primaryButton()->isEnabled());
        // The coordinator is called directly, without goTo(), so no posted work runs and the
        // button still shows the AI step's enabled state when it is clicked. If the click were
        // judged by what is drawn, it would lead on from the permissions step although neither
        // flag is set.
        coordinator().goToStep(OnboardingStep::permissions);
        m_view->primaryButton()->click();
        runPostedWork();
        QCOMPARE(coordinator().currentStep(), OnboardingStep::permissions);
        QVERIFY(!m_view->primaryButton()->isEnabled());
    }

    void theWelcomeStepsMoveOnOnlyByTheirButton_data() {
        QTest::addColumn<bool>("returningUser");
        QTest::newRow("first run") << false;
        QTest::newRow("returning user") << true;
    }
    void theWelcomeStepsMoveOnOnlyByTheirButton() {
        QFETCH(bool, returningUser);
        show(QStringLiteral("OpenAI"), returningUser);
        if (returningUser)
            QVERIFY(qobject_cast<WelcomeBackStepView*>(m_view->stepView()));
        else
            QVERIFY(qobject_cast<WelcomeStepView*>(m_view->stepView()));
        // None of these keys moves the flow while the button has not been given the keyboard. Once
        // it has focus, Return does press it, as returnPressesTheFocusedButton shows.
        press(Qt::Key_Return);
        press(Qt::Key_Left);
        press(Qt::Key_Right);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::welcome);
        // Both welcome views give their button this object name, so one lookup serves either. The
        // tests depend on the name: with another one findChild() returns null.
        auto* next = m_view->stepView()->findChild<AppButton*>(QStringLiteral("welcomeButton"));
        QVERIFY(next);
        QCOMPARE(next->text(), returningUser ? QStringLiteral("Continue") : QStringLiteral("Get Started"));
        QTest::mouseClick(next, Qt::LeftButton);
        runPostedWork();
        QCOMPARE(coordinator().currentStep(), OnboardingStep::permissions);
    }

    // Return presses the focused button: the welcome step's, and the footer's
    // on the AI step.
    void returnPressesTheFocusedButton_data() {
        QTest::addColumn<bool>("returningUser");
        QTest::newRow("Get Started") << false;
        QTest::newRow("Continue") << true;
    }
    void returnPressesTheFocusedButton() {
        QFETCH(bool, returningUser);
        show(QStringLiteral("OpenAI"), returningUser);
        auto* next = m_view->stepView()->findChild<AppButton*>(QStringLiteral("welcomeButton"));
        next->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(next->hasFocus());
        press(Qt::Key_Return);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::permissions);

        // The AI step is reached directly because no permission is granted here, so "Continue" on
        // the permissions step would stay disabled.
        goTo(OnboardingStep::apiKey);
        QCOMPARE(m_view->primaryButton()->text(), QStringLiteral("Skip"));
        m_view->primaryButton()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(m_view->primaryButton()->hasFocus());
        press(Qt::Key_Return);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::completion);
    }

    // Every Tab stop of every step shows the ring, light and dark, whichever provider the AI step offers.
    void everyStopOfAStepShowsTheRing_data() {
        QTest::addColumn<OnboardingStep>("step");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<Appearance::Scheme>("scheme");
        // Three single steps and the AI step for five providers make eight entries, and two
        // schemes each make 16 rows. The names are kept as QByteArray so that constData() can go
        // straight into addRow's format.
        QList<std::tuple<QByteArray, OnboardingStep, QString>> steps{
            {"welcome", OnboardingStep::welcome, "OpenAI"},
            {"permissions", OnboardingStep::permissions, "OpenAI"},
            {"completion", OnboardingStep::completion, "OpenAI"}};
        for (const QString provider : {"OpenAI", "OpenRouter", "Apple Intelligence", "LM Studio", "Ollama"})
            steps.append({"AI step, " + provider.toUtf8(), OnboardingStep::apiKey, provider});
        for (const auto& [name, step, provider] : steps)
            for (auto scheme : {Appearance::Scheme::light, Appearance::Scheme::dark})
                QTest::addRow("%s, %s", name.constData(), scheme == Appearance::Scheme::light ? "light" : "dark")
                    << step << provider << scheme;
    }
    void everyStopOfAStepShowsTheRing() {
        QFETCH(OnboardingStep, step);
        QFETCH(QString, provider);
        QFETCH(Appearance::Scheme, scheme);
        // The override is on a shared object and is set before the view is built, so the view is
        // drawn in the wanted scheme from the start.
        Appearance::shared().overrideScheme(scheme);
        show(provider);
        goTo(step);
        const QStringList faults = FocusRingPixels::stopsWithoutRing(FocusRing::color());
        // The scheme is put back before the verdict, because a failing QVERIFY2 returns at once
        // and would leave the dark scheme to the tests that follow. That is why the faults are
        // collected in a list first.
        Appearance::shared().overrideScheme(Appearance::Scheme::light);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u", ")));
    }

    // A first run resets the flow and stores "onboardingComplete" = false; a
    // returning user's preparation stores nothing.
    void theFlowStartsForWhoeverComes_data() {
        QTest::addColumn<bool>("returningUser");
        QTest::newRow("first run") << false;
        QTest::newRow("returning user") << true;
    }
    void theFlowStartsForWhoeverComes() {
        QFETCH(bool, returningUser);
        show(QStringLiteral("OpenAI"), returningUser);
        // Presence is compared, not the value: a first run writes the key as false, which a plain
        // boolean read could not tell from a key that was never written.
        QCOMPARE(m_bed->defaults.contains(QStringLiteral("onboardingComplete")), !returningUser);
        QVERIFY(!m_bed->defaults.contains(QStringLiteral("hasCompletedOnboardingBefore")));
    }

    void backWalksBackAndAFocusedFieldKeepsTheArrow() {
        show();
        goTo(OnboardingStep::apiKey);
        auto* field = apiKeyStep().keyField()->lineEdit();
        field->setFocus();
        field->setText(QStringLiteral("sk-abc"));
        press(Qt::Key_Left);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::apiKey);
        // setText() leaves the cursor behind the last of the six characters, so one Left moves it
        // from 6 to 5. That shows the field used the arrow and the window did not take it as Back.
        QCOMPARE(field->cursorPosition(), 5);
        // With the keyboard on the view itself no text field takes the arrow, so the same key now
        // means Back.
        field->clearFocus();
        m_view->setFocus();
        press(Qt::Key_Left);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::permissions);
        // No permission is granted in this test, so going back stops at the permissions step
        // first; with both granted that step would be passed over.
        QTest::mouseClick(m_view->backButton(), Qt::LeftButton);
        runPostedWork();
        QCOMPARE(coordinator().currentStep(), OnboardingStep::welcome);
    }

    // Back pressed with the keyboard goes from a step that has Back to one
    // that has none: the welcome's own button has the keyboard, so Space moves on again.
    void backToTheWelcomeStepGivesItsButtonTheKeyboard_data() {
        QTest::addColumn<bool>("returningUser");
        QTest::newRow("first run") << false;
        QTest::newRow("returning user") << true;
    }
    void backToTheWelcomeStepGivesItsButtonTheKeyboard() {
        QFETCH(bool, returningUser);
        show(QStringLiteral("OpenAI"), returningUser);
        goTo(OnboardingStep::permissions);
        m_view->backButton()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::welcome);
        // Back is hidden on the welcome step, so the keyboard can't stay there. The wait allows
        // for a handover that comes only after the step has changed.
        QTRY_COMPARE(QApplication::focusWidget(),
                     m_view->stepView()->findChild<AppButton*>(QStringLiteral("welcomeButton")));
        press(Qt::Key_Space);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::permissions);
    }

    // In a window too short for them (the step's room on a 1280 x 720 screen)
    // the AI step's gaps close up until the whole step shows without
    // scrolling, its help link too; a taller window gives them back.
    void aShortWindowClosesUpTheStepsGaps() {
        show();
        goTo(OnboardingStep::apiKey);
        // The gap at full height is the reference for both halves of the test: smaller in the
        // short window, and exactly this again afterwards.
        const int widest = m_view->stepGaps().gap();
        auto* scroll = m_view->findChild<QScrollArea*>();
        QVERIFY(scroll);
        m_view->resize(980, 780 - 120);
        QTRY_VERIFY(m_view->stepGaps().gap() < widest);
        // Equal heights mean the content fits the viewport exactly and there is nothing left to
        // scroll.
        QTRY_COMPARE(scroll->widget()->height(), scroll->viewport()->height());
        auto* link = m_view->findChild<QPushButton*>(QStringLiteral("helpLink"));
        // visibleRegion() is clipped by the parents, so it covers the link's whole rectangle only
        // if no part of the link is cut off by the scroll area.
        QTRY_COMPARE(link->visibleRegion().boundingRect(), link->rect());
        m_view->resize(980, 780);
        QTRY_COMPARE(m_view->stepGaps().gap(), widest);
    }

    void backSkipsASatisfiedPermissionsStep() {
        show();
        // With both flags set the permissions step has nothing left to ask, so Back leads from
        // step 3 directly to step 1.
        grant(true, true);
        goTo(OnboardingStep::apiKey);
        QTest::mouseClick(m_view->backButton(), Qt::LeftButton);
        runPostedWork();
        QCOMPARE(coordinator().currentStep(), OnboardingStep::welcome);
    }

    // "Skip" leads past the AI step without checking or storing the key; the
    // completion step's button finishes and records that the user has been through.
    void getStartedFinishesTheOnboarding() {
        show();
        goTo(OnboardingStep::apiKey);
        // The key is well-formed on purpose: that nothing is stored afterwards is then due to
        // skipping, not to a refused format.
        apiKeyStep().keyField()->lineEdit()->setText(QStringLiteral("sk-") + QString(40, QLatin1Char('s')));
        QTest::mouseClick(m_view->primaryButton(), Qt::LeftButton);
        runPostedWork();
        QCOMPARE(coordinator().currentStep(), OnboardingStep::completion);
        QVERIFY(qobject_cast<CompletionStepView*>(m_view->stepView()));
        QVERIFY(!coordinator().apiKeyValidated());
        QCOMPARE(m_bed->openAI->m_apiKey(), QString());

        QTest::mouseClick(m_view->primaryButton(), Qt::LeftButton);
        // This is read right after the click with no posted work in between, so finishing and its
        // stored flags have to take effect within the click itself.
        QVERIFY(coordinator().isOnboardingComplete());
        QCOMPARE(m_bed->defaults.boolean(QStringLiteral("onboardingComplete")), std::optional<bool>(true));
        QCOMPARE(m_bed->defaults.boolean(QStringLiteral("hasCompletedOnboardingBefore")), std::optional<bool>(true));
        QVERIFY(m_bed->defaults.contains(QStringLiteral("dataStoragePath")));
    }

    // Tab goes as the screen reads on every step, whichever provider the AI
    // step offers: Back first, the step's controls from top to bottom, the
    // footer's button when it can be pressed, and round to Back again. The
    // welcome steps, without Back or footer, go round their own controls.
    void everyStepTabsFromBackThroughTheStepToTheFooter_data() {
        QTest::addColumn<OnboardingStep>("step");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("returningUser");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("systemAudio");
        QTest::newRow("welcome") << OnboardingStep::welcome << "OpenAI" << false << false << false;
        QTest::newRow("welcome back") << OnboardingStep::welcome << "OpenAI" << true << false << false;
        QTest::newRow("permissions, none") << OnboardingStep::permissions << "OpenAI" << false << false << false;
        QTest::newRow("permissions, microphone") << OnboardingStep::permissions << "OpenAI" << false << true << false;
        QTest::newRow("permissions, both") << OnboardingStep::permissions << "OpenAI" << false << true << true;
        for (const QString provider : {"OpenAI", "OpenRouter", "Apple Intelligence", "LM Studio", "Ollama"})
            QTest::addRow("AI step, %s", qPrintable(provider))
                << OnboardingStep::apiKey << provider << false << false << false;
        QTest::newRow("completion") << OnboardingStep::completion << "OpenAI" << false << false << false;
    }
    void everyStepTabsFromBackThroughTheStepToTheFooter() {
        QFETCH(OnboardingStep, step);
        QFETCH(QString, provider);
        QFETCH(bool, returningUser);
        QFETCH(bool, microphone);
        QFETCH(bool, systemAudio);
        show(provider, returningUser);
        goTo(step);
        grant(microphone, systemAudio);
        QCOMPARE(coordinator().currentStep(), step);

        QWidget* back = m_view->backButton();
        // Whether Back is visible tells the framed steps from the welcome steps, and decides both
        // where the round starts and what is taken off its ends below.
        const bool framed = back->isVisible();
        QWidget* start = back;
        if (!framed) {
            // Without Back the round starts at the first widget after the step view that Tab could
            // stop at: it accepts Tab focus, is visible and is enabled. The focus chain is a ring
            // without an end, so the loop relies on the step having such a control, which the
            // welcome steps have in their button.
            for (start = m_view->stepView()->nextInFocusChain(); !(start->focusPolicy() & Qt::TabFocus) ||
                                                                 !start->isVisible() || !start->isEnabled();
                 start = start->nextInFocusChain()) {
            }
        }
        start->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), start);
        QList<QWidget*> stops{start};
        // The limit ends the walk if Tab never comes back to the start; the comparison after the
        // loop then fails instead of the test hanging.
        for (int presses = 0; presses < 30; ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == start)
                break;
            stops.append(QApplication::focusWidget());
        }
        QCOMPARE(QApplication::focusWidget(), start);

        // What remains after taking off Back and the footer's button are the step's own stops. On
        // the completion step the round is Back and "Get Started", so nothing remains.
        QList<QWidget*> inStep = stops;
        if (framed) {
            QCOMPARE(stops.constFirst(), back);
            inStep.removeFirst();
            // Tab passes over a disabled button, so when the button is disabled the round has no
            // footer stop and its last entry belongs to the step.
            if (m_view->primaryButton()->isEnabled()) {
                QCOMPARE(stops.constLast(), m_view->primaryButton());
                inStep.removeLast();
            }
        }
        // Only the completion step, and granted permissions, leave the step no control of its own.
        QCOMPARE(inStep.isEmpty(), step == OnboardingStep::completion || (microphone && systemAudio));
        // Starting at -1 lets a control at the very top, with y = 0, pass. Positions are taken in
        // window coordinates because the stops can have different parents, and equal tops are
        // allowed for controls side by side.
        int above = -1;
        for (QWidget* stop : inStep) {
            QVERIFY2(m_view->stepView()->isAncestorOf(stop), stop->metaObject()->className());
            const int top = stop->mapTo(m_view.get(), QPoint(0, 0)).y();
            QVERIFY2(top >= above, qPrintable(stop->objectName()));
            above = top;
        }
    }

    // With a cloud provider the AI step starts in the key field, and Tab goes
    // as the screen reads: the field, the check button, the link, the
    // footer's button, then Back, and round to the field again.
    void theKeyStepStartsInTheFieldAndTabsInScreenOrder_data() {
        QTest::addColumn<QString>("provider");
        QTest::newRow("OpenAI") << QStringLiteral("OpenAI");
        QTest::newRow("OpenRouter") << QStringLiteral("OpenRouter");
    }
    void theKeyStepStartsInTheFieldAndTabsInScreenOrder() {
        QFETCH(QString, provider);
        show(provider);
        goTo(OnboardingStep::apiKey);
        QLineEdit* field = apiKeyStep().keyField()->lineEdit();
        // Nothing in the test sets the focus: arriving at the step has to put the keyboard in the
        // field.
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("sk-typed"));
        runPostedWork();
        // The field comes last, so the fifth Tab closes the ring and also shows that there is no
        // further stop in between.
        const QList<QWidget*> order{apiKeyStep().checkButton(), apiKeyStep().linkButton(), m_view->primaryButton(),
                                    m_view->backButton(), field};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // Return in the key field runs the check, as the check button does: the
    // key is stored exactly when it passes, and the step moves on after the
    // toast. A second Return while the check runs neither skips nor checks again.
    void returnInTheKeyFieldChecksTheKey_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("passes");
        // The first key has 43 characters and passes, the second has 8 and is refused; both start
        // with the same prefix.
        QTest::newRow("well-formed") << QStringLiteral("sk-") + QString(40, QLatin1Char('r')) << true;
        QTest::newRow("malformed") << QStringLiteral("sk-short") << false;
    }
    void returnInTheKeyFieldChecksTheKey() {
        QFETCH(QString, typed);
        QFETCH(bool, passes);
        show();
        goTo(OnboardingStep::apiKey);
        QLineEdit* field = apiKeyStep().keyField()->lineEdit();
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, typed);
        press(Qt::Key_Return);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::apiKey);
        QVERIFY(coordinator().isValidatingAPIKey());
        // The check is still running because the clock has not moved. This Return must not reach
        // the footer's "Skip", which would leave the step before the result is known.
        press(Qt::Key_Return);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::apiKey);
        m_bed->clock.advance(OnboardingCoordinator::keyCheckDelay);
        runPostedWork();
        QVERIFY(!coordinator().isValidatingAPIKey());
        QCOMPARE(coordinator().apiKeyValidated(), passes);
        // The settings hold the key exactly as typed after a pass, and stay empty after a failure.
        QCOMPARE(m_bed->openAI->m_apiKey(), passes ? typed : QString());
        // The clock is advanced for the refused key as well, which shows that a failed check
        // leaves no move waiting.
        m_bed->clock.advance(APIKeyStepView::advanceDelay);
        runPostedWork();
        if (!passes) {
            QCOMPARE(coordinator().currentStep(), OnboardingStep::apiKey);
            QCOMPARE(QApplication::focusWidget(), field);
            QCOMPARE(field->text(), typed);
            return;
        }
        QCOMPARE(coordinator().currentStep(), OnboardingStep::completion);
        // The keyring is written separately from the settings and may lag behind the step change,
        // so it is polled in real time for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(KeychainManager::read(QStringLiteral("OpenAIAPIKey")), std::optional(typed),
                                  20000);
    }

    // An empty key field leaves Return to the window: "Skip", where nothing typed is lost.
    void returnInAnEmptyKeyFieldSkips() {
        show();
        goTo(OnboardingStep::apiKey);
        QCOMPARE(QApplication::focusWidget(), apiKeyStep().keyField()->lineEdit());
        press(Qt::Key_Return);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::completion);
    }

    // Ollama's "Continue" checks first, so a listed model is chosen: a server
    // without models keeps the step once, saying why; pressed again it goes
    // on, writing no model name the server doesn't have.
    void ollamasContinueSaysWhyBeforeGoingOnWithoutAModel() {
        show(QStringLiteral("Ollama"), false, [](OnboardingTestbed& bed) {
            // The script answers the model request with a valid but empty list, so the server
            // counts as running and the missing model is the only reason to stay.
            bed.server.script("/v1/models", FakeOpenAIServer::json(R"({"data":[]})"));
        });
        goTo(OnboardingStep::apiKey);
        QCOMPARE(m_view->primaryButton()->text(), QStringLiteral("Continue"));
        m_view->primaryButton()->click();
        // The answer comes from the scripted server and not from the bed's clock, so the test
        // waits for the check to end instead of advancing time.
        QTRY_VERIFY_WITH_TIMEOUT(!coordinator().isValidatingAPIKey(), 20000);
        runPostedWork();
        QCOMPARE(coordinator().currentStep(), OnboardingStep::apiKey);
        QCOMPARE(apiKeyStep().statusMessage(),
                 QStringLiteral("Ollama is running but has no models yet. Pull one "
                                "with \u201Collama pull\u201D, then check again."));
        QCOMPARE(m_bed->openAI->ollamaModelName(), QString());

        // The same path now answers with one model, so the next press finds it, stores its id as
        // the model name and moves on by itself.
        m_bed->server.script("/v1/models", FakeOpenAIServer::json(R"({"data":[{"id":"llama3.2:latest"}]})"));
        m_view->primaryButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(coordinator().currentStep(), OnboardingStep::completion, 20000);
        QCOMPARE(m_bed->openAI->ollamaModelName(), QStringLiteral("llama3.2:latest"));
    }
    void ollamasSecondContinueGoesOnWithoutAModel() {
        show(QStringLiteral("Ollama"), false, [](OnboardingTestbed& bed) {
            bed.server.script("/v1/models", FakeOpenAIServer::json(R"({"data":[]})"));
        });
        goTo(OnboardingStep::apiKey);
        // On each pass the AI step has to be showing before the press. The first press checks,
        // finds no model and stays, which the second pass confirms; the second press checks again
        // and goes on to the completion step.
        for (int press = 0; press < 2; ++press) {
            QCOMPARE(coordinator().currentStep(), OnboardingStep::apiKey);
            m_view->primaryButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(!coordinator().isValidatingAPIKey(), 20000);
            runPostedWork();
        }
        QCOMPARE(coordinator().currentStep(), OnboardingStep::completion);
        QCOMPARE(m_bed->openAI->ollamaModelName(), QString());
    }

    // The format error shows under the field, whole; the entry keeps its height.
    void theKeyFieldKeepsItsHeightWithTheError() {
        show();
        goTo(OnboardingStep::apiKey);
        AppTextField* field = apiKeyStep().keyField();
        // The line edit's parent is the box drawn around it. Its height is measured rather than
        // the whole field's, because the field also holds the error text.
        QWidget* entry = field->lineEdit()->parentWidget();
        const int height = entry->height();
        QVERIFY(height >= entry->sizeHint().height());
        QTest::keyClicks(field->lineEdit(), QStringLiteral("sk-short"));
        press(Qt::Key_Return);
        m_bed->clock.advance(OnboardingCoordinator::keyCheckDelay);
        runPostedWork();
        QVERIFY(field->showsValidation() && !field->isValid());
        // The message label is found by its text, which has to equal the coordinator's error word
        // for word. The pointer stays null if the field shows another wording or none.
        QLabel* message = nullptr;
        for (auto* label : field->findChildren<QLabel*>())
            if (label->text() == coordinator().apiKeyErrorMessage())
                message = label;
        QVERIFY(message);
        QTRY_VERIFY(message->isVisible() && message->height() >= message->heightForWidth(message->width()));
        QCOMPARE(entry->height(), height);
    }

    // Pressed from the keyboard, the check button keeps the keyboard while it
    // checks: a second Space does nothing, and the button has it again after.
    void theCheckButtonKeepsTheKeyboardWhileItChecks() {
        show();
        goTo(OnboardingStep::apiKey);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("sk-short"));
        runPostedWork();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        CheckButton* check = apiKeyStep().checkButton();
        QCOMPARE(QApplication::focusWidget(), check);
        press(Qt::Key_Space);
        QVERIFY(coordinator().isValidatingAPIKey());
        // Qt normally passes the focus on when the focused widget is disabled, so a button that is
        // disabled and still focused is something the view has to keep up deliberately.
        QVERIFY(!check->isEnabled());
        QCOMPARE(QApplication::focusWidget(), check);
        press(Qt::Key_Space);
        // Return on the disabled button must not fall through to the window's "Skip"; the step is
        // compared right after for that reason.
        press(Qt::Key_Return);
        QCOMPARE(coordinator().currentStep(), OnboardingStep::apiKey);
        // The unchanged key shows that the second Space was not typed into the key field either.
        QCOMPARE(coordinator().apiKey(), QStringLiteral("sk-short"));
        m_bed->clock.advance(OnboardingCoordinator::keyCheckDelay);
        runPostedWork();
        QVERIFY(check->isEnabled());
        QCOMPARE(QApplication::focusWidget(), check);
    }

    // A row pressed from the keyboard keeps it while it is requested; granted,
    // it hands it to the row still to grant, and the last one to "Continue".
    void theKeyboardWalksOnAsThePermissionsAreGranted() {
        show();
        goTo(OnboardingStep::permissions);
        auto& step = *qobject_cast<PermissionsStepView*>(m_view->stepView());
        step.microphoneRow()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        // The sound server never answers, so the row stays in this state until the test sets the
        // flag itself.
        QCOMPARE(step.microphoneRow()->trailingState(), QStringLiteral("Requesting"));
        QCOMPARE(QApplication::focusWidget(), step.microphoneRow());
        // Only the microphone is granted, so the keyboard goes to the row still open. Once both
        // are granted no row is left to ask, and the footer's button takes it.
        grant(true, false);
        QTRY_COMPARE(QApplication::focusWidget(), step.systemAudioRow());
        grant(true, true);
        QTRY_COMPARE(QApplication::focusWidget(), m_view->primaryButton());
        QCOMPARE(m_view->primaryButton()->text(), QStringLiteral("Continue"));
    }

    // "You're All Set!" has no control of its own: the keyboard starts on "Get Started".
    void theCompletionStepStartsOnGetStarted() {
        show();
        goTo(OnboardingStep::apiKey);
        // The test arrives from the AI step, where the key field has the keyboard, so the footer's
        // button has to take it over from a control that goes away.
        goTo(OnboardingStep::completion);
        QCOMPARE(m_view->primaryButton()->text(), QStringLiteral("Get Started"));
        QCOMPARE(QApplication::focusWidget(), m_view->primaryButton());
        press(Qt::Key_Space);
        QVERIFY(coordinator().isOnboardingComplete());
    }

    void aPassedCheckMovesOnAfterTheToast() {
        show();
        passACheck();
        // The toast appears in real time, independent of the bed's clock, so waiting for it does
        // not use up the advance's delay.
        QTRY_VERIFY_WITH_TIMEOUT(apiKeyStep().toast() && apiKeyStep().toast()->isPresented(), 20000);
        QCOMPARE(apiKeyStep().toast()->message(), QStringLiteral("OpenAI key validated."));
        QVERIFY(apiKeyStep().showsValidatedLine());
        // One millisecond before the delay is up the step must still be there, and the last
        // millisecond moves it on. This pins the delay exactly, counted from the end of the check.
        m_bed->clock.advance(APIKeyStepView::advanceDelay - std::chrono::milliseconds(1));
        QCOMPARE(coordinator().currentStep(), OnboardingStep::apiKey);
        m_bed->clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(coordinator().currentStep(), OnboardingStep::completion);
        // The advance goes one step only; finishing is left to "Get Started".
        QVERIFY(!coordinator().isOnboardingComplete());
    }

    // The advance after a passed check only moves on from the AI step: after
    // Return or Back it neither completes the onboarding nor undoes the step.
    void theAdvanceLeavesAStepTakenMeanwhileAlone_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<OnboardingStep>("expected");
        QTest::newRow("Return, to the completion step") << Qt::Key_Return << OnboardingStep::completion;
        QTest::newRow("Back, to the permissions step") << Qt::Key_Left << OnboardingStep::permissions;
    }
    void theAdvanceLeavesAStepTakenMeanwhileAlone() {
        QFETCH(Qt::Key, key);
        QFETCH(OnboardingStep, expected);
        show();
        passACheck();
        // The keyboard is taken out of the key field first. In the field, Return would start
        // another check and Left would move the cursor, so neither would leave the step.
        m_view->setFocus();
        press(key);
        QCOMPARE(coordinator().currentStep(), expected);
        // The advance falls due with another step showing. Moving on blindly would finish the
        // onboarding from the completion step, or lead from the permissions step back to the AI
        // step.
        m_bed->clock.advance(APIKeyStepView::advanceDelay);
        QCOMPARE(coordinator().currentStep(), expected);
        QVERIFY(!coordinator().isOnboardingComplete());
        // A first run has stored this key as false at the start, so false here means the late
        // advance has not changed it.
        QVERIFY(!m_bed->defaults.boolValue(QStringLiteral("onboardingComplete")));
    }

    // With the view gone before the advance is due, nothing happens at all.
    void theAdvanceDiesWithTheOnboarding() {
        show();
        passACheck();
        // Only the view goes; the bed and its clock live on, so the advance can still fall due
        // with nothing left for it to act on.
        m_view.reset();
        m_bed->clock.advance(APIKeyStepView::advanceDelay);
        QVERIFY(!m_bed->defaults.boolValue(QStringLiteral("onboardingComplete")));
    }
};

// Creates the application object and runs the private slots as tests. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_OnboardingView)
#include "tst_OnboardingView.moc"
