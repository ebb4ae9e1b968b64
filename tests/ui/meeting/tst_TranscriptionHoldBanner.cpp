#include "ui/meeting/TranscriptionHoldBanner.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

Q_DECLARE_METATYPE(TranscriptionHold::Remedy)

// The buttons the banner offers for each remedy, and what each press asks for.
class tst_TranscriptionHoldBanner : public QObject {
    Q_OBJECT
private slots:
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
        TranscriptionHoldBanner banner({.openTranscriptionSettings = [&] { told << "settings"; },
                                        .retry = [&] { told << "retry"; },
                                        .downloadAgain = [&] { told << "download"; }});
        banner.show();
        banner.setHold(TranscriptionHold{QUuid::createUuid(), QStringLiteral("Held."), remedy});
        QVERIFY(banner.isVisible());
        QCOMPARE(banner.findChild<QLabel*>(QStringLiteral("transcriptionHoldText"))->text(), QStringLiteral("Held."));
        QStringList shown;
        for (auto* button : banner.findChildren<QPushButton*>()) {
            if (!button->isVisible())
                continue;
            shown << button->text();
            button->click();
        }
        QCOMPARE(shown, buttons);
        QCOMPARE(told, asked);

        banner.setHold(std::nullopt);
        QVERIFY(!banner.isVisible());
    }

    // Try Again that fails again: the banner says it tries, then why the words
    // wait, and a screen reader is given each text as the label's name.
    void showsTheAttemptThenTheFailureAgain() {
        TranscriptionHoldBanner banner({.openTranscriptionSettings = {}, .retry = [] {}, .downloadAgain = {}});
        banner.show();
        const TranscriptionHold failed{QUuid::createUuid(), QStringLiteral("The model could not be loaded."),
                                       TranscriptionHold::Remedy::retry};
        auto* text = banner.findChild<QLabel*>(QStringLiteral("transcriptionHoldText"));
        for (const auto& hold : {failed, failed.trying(TranscriptionHold::Attempt::loading), failed}) {
            banner.setHold(hold);
            QCOMPARE(text->text(), hold.text);
            QCOMPARE(text->accessibleName(), hold.text);
            QVERIFY(banner.findChild<QPushButton*>(QStringLiteral("transcriptionHoldRetry"))->isVisible());
        }
    }
};

QTEST_MAIN(tst_TranscriptionHoldBanner)
#include "tst_TranscriptionHoldBanner.moc"
