/*
 * Types and clears API keys where no keyring can take them, and checks the notices the pane then
 * gives. A test shows the screen, acts on the credential field and polls the banner, because the
 * keyring's failure arrives some time after the keystroke. Nothing here turns a keyring off: the
 * program has to be run in a session without one, or the expected notices never come.
 */
#include "ui/settings/AIPane.h"

#include "SettingsTestbed.h"

#include "ai/FakeOnDeviceLanguageModel.h"
#include "ui/components/NoticeBanner.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

// The AI pane over a session bus where no keyring answers: a key typed in it
// that the keyring could not take is told in the pane, in plain text, until the
// user dismisses it, and the key itself appears nowhere.
class tst_AIPaneKeyringFailure : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SettingsTestbed> m_bed;
    FakeOnDeviceLanguageModel m_onDevice;

    SettingsView& view() { return *m_bed->view; }

    void show(const QString& provider) {
        m_bed = std::make_unique<SettingsTestbed>(provider);
        m_bed->onDeviceModel = &m_onDevice;
        auto& shown = m_bed->makeView();
        shown.setSelectedPane(SettingsPane::ai);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
    }

    template <class T> T* child(const char* name) {
        auto* found = view().findChild<T*>(QString::fromLatin1(name));
        [&] { QVERIFY2(found, name); }();
        return found;
    }

    NoticeBanner* banner() { return child<NoticeBanner>("keychainFailures"); }

    // Hidden labels are left out, so a notice that still exists in the banner but isn't on show
    // doesn't count.
    QStringList shownTexts() {
        QStringList texts;
        for (auto* label : banner()->findChildren<QLabel*>(QStringLiteral("noticeText"))) {
            if (label->isVisible())
                texts.append(label->text());
        }
        return texts;
    }

    // Returns without running posted work, so callers have to poll for the effect.
    void choose(const QString& provider) {
        auto* picker = child<QComboBox>("providerPicker");
        picker->setCurrentIndex(picker->findText(provider));
    }

private slots:
    void init() { m_onDevice.currentAvailability = OnDeviceLanguageModel::Availability::unsupportedSystem; }
    void cleanup() { m_bed.reset(); }

    void aKeyTheKeyringDidNotTakeIsToldUntilDismissed() {
        show(QStringLiteral("OpenAI"));
        QVERIFY(!banner()->isVisible());
        // The tags in the key would show if it were ever rendered as rich text, and the word
        // between them is what the notice is searched for.
        const QString key = QStringLiteral("sk-typed-<b>secret</b>-0123456789");
        QTest::keyClicks(child<QLineEdit>("credentialField"), key);
        QTRY_VERIFY(banner()->isVisible());
        // Each keystroke changes the key, yet the failures must end up as one notice, not one per
        // character.
        QTRY_COMPARE(shownTexts().size(), 1);
        const QString text = shownTexts().first();
        QVERIFY(text.startsWith(
            "Your OpenAI API key could not be saved in the keyring: no keyring service is running."));
        QVERIFY(text.contains("then enter it again"));
        QVERIFY(!text.contains("secret"));
        for (auto* label : banner()->findChildren<QLabel*>(QStringLiteral("noticeText")))
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // The key still serves this run.
        QCOMPARE(child<QLineEdit>("credentialField")->text(), key);

        // Another provider's screen does not show it, and does not dismiss it.
        choose(QStringLiteral("OpenRouter"));
        QTRY_VERIFY(!banner()->isVisible());
        choose(QStringLiteral("OpenAI"));
        // The same text has to come back, so the failure is kept with its provider while another
        // one is on show.
        QTRY_COMPARE(shownTexts(), QStringList({text}));

        const auto closes = banner()->findChildren<QToolButton*>(QStringLiteral("noticeDismiss"));
        QCOMPARE(closes.size(), 1);
        QTest::mouseClick(closes.first(), Qt::LeftButton);
        QTRY_VERIFY(!banner()->isVisible());
        // Dismissing must drop the failure from the settings too, not just hide the banner.
        QVERIFY(m_bed->openAI->keychainFailures().isEmpty());
    }

    void aClearTheKeyringDidNotTakeIsTold() {
        show(QStringLiteral("OpenRouter"));
        QTest::keyClicks(child<QLineEdit>("credentialField"), QStringLiteral("sk-or-typed-secret"));
        // Waits for the failed save, so that the clear has an earlier notice to replace.
        QTRY_COMPARE(shownTexts().size(), 1);
        QTest::mouseClick(child<QPushButton>("clearButton"), Qt::LeftButton);
        // The delete's outcome replaces the save's.
        QTRY_VERIFY(
            !shownTexts().isEmpty() &&
            shownTexts().first().startsWith("Your OpenRouter API key could not be removed from the keyring"));
        QCOMPARE(shownTexts().size(), 1);
    }
};

QTEST_MAIN(tst_AIPaneKeyringFailure)
#include "tst_AIPaneKeyringFailure.moc"
