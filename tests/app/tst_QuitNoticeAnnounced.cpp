/*
 * Drives a QuitNotice on an exposed window through its text alone, then compares everything told
 * for that window with one expected message.
 */
#include "app/QuitNotice.h"
#include "support/ToldMessages.h"

#include <QTest>

// A screen reader hears the quit's notice when it appears, once for each text.
class tst_QuitNoticeAnnounced : public QObject {
    Q_OBJECT
private slots:
    void theNoticeIsToldWhenItAppears() {
        QWidget window;
        auto* notice = new QuitNotice(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString waiting = QStringLiteral("Quitting once the meeting's last words are saved (at most 30 s).");
        notice->setText(waiting);
        // Setting the same text twice must still leave one entry in the list compared below.
        notice->setText(waiting);
        // Empty text must hide the notice and add no message of its own.
        notice->setText(QString());
        QCOMPARE(toldMessages(window), QStringList{waiting});
        QVERIFY(!notice->isVisible());
    }
};

QTEST_MAIN(tst_QuitNoticeAnnounced)
#include "tst_QuitNoticeAnnounced.moc"
