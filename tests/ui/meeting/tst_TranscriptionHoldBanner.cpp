/*
 * Feeds holds to a TranscriptionHoldBanner and checks its text, its visible buttons, the callbacks
 * their clicks run and the messages for a screen reader. The data-driven test uses a banner
 * without a parent and records each callback as a word. The other two put the banner in an exposed
 * window and read the announcements back from that window with toldMessages.
 */
#include "support/ToldMessages.h"
#include "ui/meeting/TranscriptionHoldBanner.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// QTest stores the data columns by meta-type, so addColumn and QFETCH need Remedy to be known to
// it.
Q_DECLARE_METATYPE(TranscriptionHold::Remedy)

// The buttons the banner offers for each remedy, what each press asks for, and
// what a screen reader is told when a hold begins.
class tst_TranscriptionHoldBanner : public QObject {
    Q_OBJECT
private slots:
    // Both lists are ordered: "buttons" as findChildren returns them, "asked" as the clicks run.
    void offersTheRemedysButtons_data() {
        QTest::addColumn<TranscriptionHold::Remedy>("remedy");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("asked");
        using Remedy = TranscriptionHold::Remedy;
        QTest::newRow("model missing") << Remedy::download << QStringList{"Open Transcription Settings"}
                                       << QStringList{"settings"};
        QTest::newRow("download or load failed") << Remedy::retry << QStringList{"Try Again"} << QStringList{"retry"};
        // A damaged model on disk: its download replaces it, and another try stays.
        QTest::newRow("model on disk fails to load")
            << Remedy::downloadAgain << QStringList{"Download Again", "Try Again"} << QStringList{"download", "retry"};
    }
    void offersTheRemedysButtons() {
        QFETCH(TranscriptionHold::Remedy, remedy);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, asked);
        QStringList told;
        // The callbacks write to told by reference, so told is declared first and outlives the
        // banner.
        TranscriptionHoldBanner banner({.openTranscriptionSettings = [&] { told << "settings"; },
                                        .retry = [&] { told << "retry"; },
                                        .downloadAgain = [&] { told << "download"; }});
        banner.show();
        banner.setHold(TranscriptionHold{QUuid::createUuid(), QStringLiteral("Held."), remedy});
        QVERIFY(banner.isVisible());
        QCOMPARE(banner.findChild<QLabel*>(QStringLiteral("transcriptionHoldText"))->text(), QStringLiteral("Held."));
        QStringList shown;
        for (auto* button : banner.findChildren<QPushButton*>()) {
            // Hidden buttons are skipped, so only what the user could press is compared and
            // clicked.
            if (!button->isVisible())
                continue;
            shown << button->text();
            // click() runs the callback before it returns and does nothing on a disabled button,
            // so a disabled one would leave its word out of told.
            button->click();
        }
        QCOMPARE(shown, buttons);
        QCOMPARE(told, asked);

        banner.setHold(std::nullopt);
        QVERIFY(!banner.isVisible());
    }

    void aScreenReaderIsToldOfEachNewHold() {
        QWidget window;
        // The window owns the banner. No button is pressed here, so the callbacks stay empty.
        auto* banner = new TranscriptionHoldBanner({}, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const TranscriptionHold missing{QUuid::createUuid(), QStringLiteral("The model is not downloaded."),
                                        TranscriptionHold::Remedy::download};
        banner->setHold(missing);
        // The same hold again, then none, must add nothing: three calls, one message.
        banner->setHold(missing);
        banner->setHold(std::nullopt);
        QCOMPARE(toldMessages(window), QStringList{missing.text});
    }

    // Try Again that fails again: the banner says it tries, then why the words
    // wait, and a screen reader is told each text.
    void showsTheAttemptThenTheFailureAgain() {
        QWidget window;
        auto& banner = *new TranscriptionHoldBanner({.openTranscriptionSettings = {}, .retry = [] {}, .downloadAgain = {}},
                                                    &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const TranscriptionHold failed{QUuid::createUuid(), QStringLiteral("The model could not be loaded."),
                                       TranscriptionHold::Remedy::retry};
        auto* text = banner.findChild<QLabel*>(QStringLiteral("transcriptionHoldText"));
        const auto trying = failed.trying(TranscriptionHold::Attempt::loading);
        // The last step repeats the first hold unchanged, yet it must be told again because
        // another text came between.
        for (const auto& hold : {failed, trying, failed}) {
            banner.setHold(hold);
            QCOMPARE(text->text(), hold.text);
            QVERIFY(banner.findChild<QPushButton*>(QStringLiteral("transcriptionHoldRetry"))->isVisible());
        }
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(toldMessages(window), (QStringList{failed.text, trying.text, failed.text}));
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(tst_TranscriptionHoldBanner)
#include "tst_TranscriptionHoldBanner.moc"
