#include "session/DeviceLossNotice.h"

#include <QTest>

// The message of a recording that stopped on its own names its cause and
// tells that what was recorded is kept.
class tst_DeviceLossNotice : public QObject {
    Q_OBJECT

private slots:
    void namesTheCause_data() {
        // An empty description stands for a recording that kept no error.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("text");
        QTest::newRow("the recording's error")
            << QStringLiteral("the microphone \"bq_microphone\" was unplugged")
            << QStringLiteral("Recording stopped: the microphone \"bq_microphone\" was unplugged. The meeting keeps "
                              "what was recorded until then.");
        QTest::newRow("no error kept")
            << QString()
            << QStringLiteral("Recording stopped: the sound device went away. The meeting keeps what was recorded "
                              "until then.");
        QTest::newRow("cause ending in a full stop")
            << QStringLiteral("The model download failed. Check the internet connection, then try again.")
            << QStringLiteral("Recording stopped: The model download failed. Check the internet connection, then try "
                              "again. The meeting keeps what was recorded until then.");
        // A description carrying a placeholder is shown as written.
        QTest::newRow("placeholder in the cause")
            << QStringLiteral("device %1 %2 lost")
            << QStringLiteral("Recording stopped: device %1 %2 lost. The meeting keeps what was recorded until then.");
    }
    void namesTheCause() {
        QFETCH(QString, cause);
        QFETCH(QString, text);
        const auto error = cause.isEmpty() ? std::nullopt : std::optional(Error{QStringLiteral("audio"), 1, cause});
        QCOMPARE(DeviceLossNotice::text(error), text);
    }
};

QTEST_GUILESS_MAIN(tst_DeviceLossNotice)
#include "tst_DeviceLossNotice.moc"
