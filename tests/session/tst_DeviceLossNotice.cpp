/*
 * Checks the wording of DeviceLossNotice, which turns the error that stopped a recording, and
 * later the outcome of saving it, into one message for the user. `text` gives the message at the
 * stop and `afterSave` the one once the save has answered. One data table varies the cause while
 * the save succeeds, the other varies the save's outcome while the cause stays a full disk; both
 * tests pass the same error to the two functions. Messages are compared whole, so any change of
 * wording in the notice needs the same change here.
 */
#include "audio/RecordingError.h"
#include "platform/PulseAudioWait.h"
#include "session/DeviceLossNotice.h"

#include <QTest>

#include <pulse/def.h>

// The message of a recording that stopped on its own says in plain words why,
// what of the meeting is kept and what to do, and never names a device as the
// sound server calls it, nor a full disk's file or system text.
class tst_DeviceLossNotice : public QObject {
    Q_OBJECT

private slots:
    // The first three columns fill an Error in the order of its fields; `text` is the whole
    // message expected for it.
    void saysWhyAndWhatToDo_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("text");
        const QString sound = PulseAudioWait::errorDomain;
        // A terminated and a refused connection share this text: either way the server must come
        // back before recording can resume.
        const QString serverGone = QStringLiteral(
            "Recording stopped because the sound system went away. The meeting so far is saved. Start the sound "
            "system again (log out and back in if it does not come back on its own), then open the meeting and "
            "click Resume Recording.");
        // Expected for a missing entity, a killed stream and a stop without any error, so this is
        // also the wording used when nothing is known.
        const QString deviceGone = QStringLiteral(
            "Recording stopped because a sound device went away. The meeting so far is saved. Connect the "
            "microphone or speakers again, then open the meeting and click Resume Recording.");
        // The cause names the stream, as sound server errors here do, so the notice has to be
        // chosen by domain and code instead of quoting the description.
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
        // A RecordingError's description is quoted after "Recording stopped: ". This one ends in a
        // full stop and gets no second one, while "file %1 %2 lost" below has none and gets one
        // added.
        QTest::newRow("the recording's own reason")
            << QStringLiteral("RecordingError") << 3
            << QStringLiteral("The recording's files could not be written: the disk is full.")
            << QStringLiteral("Recording stopped: The recording's files could not be written: the disk is full. "
                              "The meeting so far is saved. To go on recording it, open the meeting and click Resume "
                              "Recording.");
        // Another layer's words (a stream, a path) are the log's, never the notice's.
        QTest::newRow("another layer's words")
            << QStringLiteral("CAError") << 0
            << QStringLiteral("CAError: Error reading data for output device alsa_output.pci-0000: Entity killed")
            << QStringLiteral("Recording stopped because the sound could not be recorded. The meeting so far is "
                              "saved. To go on recording it, open the meeting and click Resume Recording.");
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
        // The Error is wrapped in std::optional because the conditional needs a common type for
        // its two branches, and std::nullopt has none with a bare Error.
        const auto error = domain.isEmpty() ? std::nullopt : std::optional(Error{domain, code, cause});
        const QString notice = DeviceLossNotice::text(error);
        QCOMPARE(notice, text);
        // The comparison above only proves that notice and table agree; this also catches a device
        // name that was written into the table's expected text.
        QVERIFY2(!notice.contains(QStringLiteral("bq_")) && !notice.contains(QStringLiteral("alsa_")),
                 qPrintable(notice));
        // Once the save has answered that it is in, the story stays the same.
        QCOMPARE(DeviceLossNotice::afterSave(error, {true, std::nullopt, QString()}), text);
    }

    // A full disk: nothing is said to be saved before the save answers, and
    // afterwards exactly what the store holds; the file and the system's words
    // never show, and Resume is offered only once space is freed.
    void aFullDiskTellsWhatIsKept_data() {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<double>("storedSeconds"); // below 0: no checkpoint stored
        QTest::addColumn<QString>("text");
        const QString why = QStringLiteral("Recording stopped because the disk is full.");
        // Advice for a meeting of which a checkpoint is stored: it can be opened directly. The
        // leading space joins it to the sentence before.
        const QString toSaveListed = QStringLiteral(
            " Free some disk space, then open the meeting and go back to the list, which saves it; Resume "
            "Recording then goes on recording it.");
        // Advice when nothing of the recording is stored: the way back to the meeting is then
        // Recording > Start.
        const QString toSave = QStringLiteral(
            " Free some disk space, then choose Recording > Start, which opens this meeting, and go back to the "
            "list, which saves it; Resume Recording then goes on recording it.");
        // The 12 seconds do not show in the text: once the save succeeded, the age of the
        // checkpoint no longer matters.
        QTest::newRow("saved") << true << 12.0
                               << why + QStringLiteral(" The meeting so far is saved. Free some disk space first, "
                                                       "then open the meeting and click Resume Recording.");
        // 64 seconds read as 1m 04s: one full minute and the remaining 4 seconds, padded to two
        // digits.
        QTest::newRow("a checkpoint stored part of it")
            << false << 64.0
            << why + QStringLiteral(" The meeting could not be saved either. It is stored as it stood after 1m 04s; "
                                    "what came later is still open in BrindleQuorum.") +
                   toSaveListed;
        // -1 is turned into std::nullopt by the test, so the notice sees no checkpoint at all.
        QTest::newRow("nothing stored") << false << -1.0
                                        << why + QStringLiteral(" The meeting could not be saved either. Nothing of "
                                                                "this recording is stored yet; it is still open in "
                                                                "BrindleQuorum.") +
                                               toSave;
        // 0.0 reaches the notice as a present value, yet must read like no checkpoint. Testing
        // only whether a value is there would wrongly announce a part stored after 0 seconds.
        QTest::newRow("only the starting row stored")
            << false << 0.0
            << why + QStringLiteral(" The meeting could not be saved either. Nothing of this recording is stored "
                                    "yet; it is still open in BrindleQuorum.") +
                   toSave;
    }
    void aFullDiskTellsWhatIsKept() {
        QFETCH(bool, saved);
        QFETCH(double, storedSeconds);
        QFETCH(QString, text);
        // The path goes in with the error so that the loop at the end can prove it does not come
        // out in either message.
        const QString path = QStringLiteral("/home/someone/Documents/BrindleQuorum/Recording_x/mic_audio_1.wav");
        const Error cause = RecordingError{RecordingError::Case::diskFull, path};
        const QString atTheStop = DeviceLossNotice::text(cause);
        QCOMPARE(atTheStop, QStringLiteral("Recording stopped because the disk is full. The meeting so far is being "
                                           "saved."));
        const auto stored = storedSeconds < 0 ? std::nullopt : std::optional(storedSeconds);
        // The store's failure text is handed over even in the row that saved, where it must be
        // ignored. In the failed rows the full disk wording replaces it.
        const QString afterSave = DeviceLossNotice::afterSave(
            cause, {saved, stored, QStringLiteral("Failed to save the meeting: the disk is full.")});
        QCOMPARE(afterSave, text);
        for (const QString& notice : {atTheStop, afterSave})
            QVERIFY2(!notice.contains(path) && !notice.contains(QStringLiteral("System error")) &&
                         !notice.contains(QStringLiteral("Failed to save")),
                     qPrintable(notice));
    }

    // Another cause whose save failed: the stop and the store's reason, as one message.
    void anUnsavedMeetingIsNotCalledSaved() {
        // Serves as input and as the tail of the expected message, so the store's reason must be
        // passed on unchanged.
        const QString failure = QStringLiteral(
            "Failed to save the meeting: the notes database is read-only. Your notes are still loaded; make the "
            "file and its folder writable, then try again.");
        // The 30 stored seconds leave no trace in the expected message: the checkpoint's time is
        // told for a full disk, not for this cause.
        const QString notice = DeviceLossNotice::afterSave(
            Error{PulseAudioWait::errorDomain, int(PA_ERR_NOENTITY), QStringLiteral("Lost \"bq_microphone\"")},
            {false, 30.0, failure});
        // Only the first sentence of the usual device text remains. "The meeting so far is saved"
        // would be untrue here, and the store's reason brings its own advice.
        QCOMPARE(notice, QStringLiteral("Recording stopped because a sound device went away. ") + failure);
    }
};

QTEST_GUILESS_MAIN(tst_DeviceLossNotice)
#include "tst_DeviceLossNotice.moc"
