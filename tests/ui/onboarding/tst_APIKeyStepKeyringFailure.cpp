/*
 * Types a key into the shown step, lets its check pass while the save to the keyring fails, and
 * follows what comes of it: the key in use, one notice, no move onward, and a notice that goes
 * when closed. The one test must run in this order, as each part starts from the state the last
 * one left. Both the check's delay and the step's own advance delay are passed by moving the bed's
 * clock.
 */
#include "ui/onboarding/APIKeyStepView.h"

#include "OnboardingTestCase.h"
#include "ShownAPIKeyStep.h"

#include "ui/components/AppTextField.h"
#include "ui/components/NoticeBanner.h"
#include "ui/onboarding/CheckButton.h"
#include "ui/onboarding/OnboardingCoordinator.h"
#include "ui/onboarding/OnboardingStep.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

// The API-key step over a session bus where no keyring answers: a key that
// passed its check but that the keyring could not take is told on the step,
// which then does not move on by itself.
class tst_APIKeyStepKeyringFailure : public OnboardingTestCase {
    Q_OBJECT
private:
    std::unique_ptr<ShownAPIKeyStep> m_shown;

    // A label counts only while it and all its parents are visible, so a notice that was closed or
    // never shown adds nothing.
    QStringList shownTexts() {
        QStringList texts;
        for (auto* label :
             m_shown->step().keychainFailures()->findChildren<QLabel*>(QStringLiteral("noticeText"))) {
            if (label->isVisible())
                texts.append(label->text());
        }
        return texts;
    }

private slots:
    // This slot stands in for the base class's, which must therefore be called by hand, after the
    // step and its bed are gone.
    void cleanup() {
        m_shown.reset();
        OnboardingTestCase::cleanup();
    }

    void aCheckedKeyTheKeyringDidNotTakeIsToldAndHoldsTheStep() {
        m_shown = std::make_unique<ShownAPIKeyStep>(QStringLiteral("OpenAI"));
        auto& step = m_shown->step();
        auto& coordinator = m_shown->coordinator();
        auto& bed = m_shown->bed();
        QVERIFY(!step.keychainFailures()->isVisible());

        const QString key = QStringLiteral("sk-proj-") + QString(40, QLatin1Char('k'));
        step.keyField()->lineEdit()->setText(key);
        QTRY_VERIFY(step.checkButton()->isEnabled());
        step.checkButton()->click();
        bed.clock.advance(OnboardingCoordinator::keyCheckDelay);
        QTRY_VERIFY(coordinator.apiKeyValidated());
        // The settings hold the checked key in memory, though the keyring did not take it.
        QCOMPARE(bed.openAI->m_apiKey(), key);

        QTRY_VERIFY(step.keychainFailures()->isVisible());
        QCOMPARE(shownTexts().size(), 1);
        QVERIFY(shownTexts().first().startsWith(
            "Your OpenAI API key could not be saved in the keyring: no keyring service is running."));
        QVERIFY(!shownTexts().first().contains(key));

        bed.clock.advance(APIKeyStepView::advanceDelay);
        QCOMPARE(coordinator.currentStep(), OnboardingStep::apiKey);

        const auto closes =
            step.keychainFailures()->findChildren<QToolButton*>(QStringLiteral("noticeDismiss"));
        QCOMPARE(closes.size(), 1);
        QTest::mouseClick(closes.first(), Qt::LeftButton);
        QTRY_VERIFY(!step.keychainFailures()->isVisible());
        // Closing the notice also clears the failure from the settings, not just from the screen.
        QVERIFY(bed.openAI->keychainFailures().isEmpty());
    }
};

QTEST_MAIN(tst_APIKeyStepKeyringFailure)
#include "tst_APIKeyStepKeyringFailure.moc"
