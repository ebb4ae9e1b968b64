#include "platform/PulseAudioWait.h"
#include "session/DeviceLossNotice.h"

#include <QTest>

#include <pulse/def.h>

// The message of a recording that stopped on its own says in plain words why,
// that the meeting so far is saved and what to do, and never names a device
// as the sound server calls it.
class tst_DeviceLossNotice : public QObject {
    Q_OBJECT

private slots:
    void saysWhyAndWhatToDo_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("text");
        const QString sound = PulseAudioWait::errorDomain;
        const QString serverGone = QStringLiteral(
            "Recording stopped because the sound system went away. The meeting so far is saved. Start the sound "
            "system again (log out and back in if it does not come back on its own), then open the meeting and "
            "click Resume Recording.");
        const QString deviceGone = QStringLiteral(
            "Recording stopped because a sound device went away. The meeting so far is saved. Connect the "
            "microphone or speakers again, then open the meeting and click Resume Recording.");
        QTest::newRow("sound server gone")
            << sound << int(PA_ERR_CONNECTIONTERMINATED)
            << QStringLiteral("Lost \"bq_speakers.monitor\": the sound server went away") << serverGone;
        QTest::newRow("sound server refusing")
            << sound << int(PA_ERR_CONNECTIONREFUSED) << QStringLiteral("Connection refused") << serverGone;
        QTest::newRow("microphone unplugged")
            << sound << int(PA_ERR_NOENTITY) << QStringLiteral("Lost \"bq_microphone\": no microphone remains")
            << deviceGone;
        QTest::newRow("stream killed") << sound << int(PA_ERR_KILLED)
                                       << QStringLiteral("Lost \"alsa_input.usb-0d8c\": Entity killed") << deviceGone;
        // An empty domain stands for a recording that kept no error.
        QTest::newRow("no error kept") << QString() << 0 << QString() << deviceGone;
        QTest::newRow("the recording's own reason")
            << QStringLiteral("RecordingError") << 3
            << QStringLiteral("The recording's files could not be written: the disk is full.")
            << QStringLiteral("Recording stopped: The recording's files could not be written: the disk is full. "
                              "The meeting so far is saved. To go on recording it, open the meeting and click Resume "
                              "Recording.");
        // A description carrying a placeholder is shown as written.
        QTest::newRow("placeholder in the reason")
            << QStringLiteral("RecordingError") << 1 << QStringLiteral("file %1 %2 lost")
            << QStringLiteral("Recording stopped: file %1 %2 lost. The meeting so far is saved. To go on recording "
                              "it, open the meeting and click Resume Recording.");
    }
    void saysWhyAndWhatToDo() {
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(QString, cause);
        QFETCH(QString, text);
        const auto error = domain.isEmpty() ? std::nullopt : std::optional(Error{domain, code, cause});
        const QString notice = DeviceLossNotice::text(error);
        QCOMPARE(notice, text);
        QVERIFY2(!notice.contains(QStringLiteral("bq_")) && !notice.contains(QStringLiteral("alsa_")),
                 qPrintable(notice));
    }
};

QTEST_GUILESS_MAIN(tst_DeviceLossNotice)
#include "tst_DeviceLossNotice.moc"
