#include "session/MeetingDetectionAlert.h"

#include <QTest>

// Detection shows its alert through whatever the application installed, and
// answers for itself when nothing can show it.
class tst_MeetingDetectionAlert : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { MeetingDetectionAlert::setPresenter({}); }

    void withoutAPresenterTheLastButtonAnswersAtOnce() {
        std::optional<int> chosen;
        MeetingDetectionAlert::present({QStringLiteral("Title"), QStringLiteral("Why"),
                                        {QStringLiteral("Open Notification Settings"), QStringLiteral("Later")}},
                                       [&chosen](int button) { chosen = button; });
        QCOMPARE(chosen, std::optional(1));
    }

    void theInstalledPresenterShowsTheAlertAndAnswers() {
        QList<MeetingDetectionAlert> shown;
        MeetingDetectionAlert::Completion answer;
        MeetingDetectionAlert::setPresenter(
            [&](const MeetingDetectionAlert& alert, const MeetingDetectionAlert::Completion& completion) {
                shown << alert;
                answer = completion;
            });
        std::optional<int> chosen;
        MeetingDetectionAlert::present({QStringLiteral("Title"), QStringLiteral("Why"), {QStringLiteral("Later")}},
                                       [&chosen](int button) { chosen = button; });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().messageText, QStringLiteral("Title"));
        QVERIFY(!chosen);
        answer(0);
        QCOMPARE(chosen, std::optional(0));
    }
};

QTEST_GUILESS_MAIN(tst_MeetingDetectionAlert)
#include "tst_MeetingDetectionAlert.moc"
