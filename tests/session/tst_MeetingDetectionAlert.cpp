/*
 * Checks that an alert with no presenter still calls its answer function, so a caller waiting for
 * a choice gets one.
 */
#include "session/MeetingDetectionAlert.h"

#include <QTest>

// Without a window to show it, detection's alert answers for itself.
class tst_MeetingDetectionAlert : public QObject {
    Q_OBJECT
private slots:
    void withoutAPresenterTheLastButtonAnswersAtOnce() {
        std::optional<int> chosen;
        MeetingDetectionAlert::present({QStringLiteral("Title"), QStringLiteral("Why"),
                                        {QStringLiteral("Open Notification Settings"), QStringLiteral("Later")}},
                                       [&chosen](int button) { chosen = button; });
        // Index 1 is "Later", the last of two buttons, and it is already set when present returns.
        QCOMPARE(chosen, std::optional(1));
    }
};

QTEST_GUILESS_MAIN(tst_MeetingDetectionAlert)
#include "tst_MeetingDetectionAlert.moc"
