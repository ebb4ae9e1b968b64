/*
 * Checks the function that turns a snapshot of model state into an optional hold: no value while
 * words can still be transcribed, otherwise the meeting's id, a remedy and a text for the user.
 * The first test is table driven, with each row giving the facts, whether a hold is due, and
 * phrases its text must and must not contain. The second takes one failed hold and derives from it
 * the texts shown during a new attempt. Nothing is shared between the tests, and no model, file or
 * network is touched: the facts are plain values.
 */
#include "session/TranscriptionHold.h"

#include <QTest>

using Facts = TranscriptionHold::Facts;
using Remedy = TranscriptionHold::Remedy;

// Test columns travel in a QVariant, so a type Qt does not know itself is declared here for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(Facts)

// Why a meeting's words wait, and what the user is told to do, while it
// records and once it stopped.
class tst_TranscriptionHold : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this first, then the function of the same name without the suffix once per row.
    // Rows leave the recording flag out of their facts, since it has a column of its own.
    void holdsOnlyWhileTheModelCannotTranscribe_data() {
        QTest::addColumn<Facts>("facts");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("held");
        // Kept as an int, so the enum needs no metatype. Rows without a hold put 0 here, which is
        // never compared.
        QTest::addColumn<int>("remedy");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<QStringList>("neverSays");
        const QString tiny = QStringLiteral("whisper-tiny");
        const QString turbo = QStringLiteral("openai_whisper-large-v3-v20240930_turbo_632MB");
        // The engine's text, as a damaged file gives it: the user is told in words of their own.
        const QString failure = QStringLiteral(
            "Failed to load model: The model could not be loaded: Load model from /models/tiny/tiny-encoder.int8.onnx "
            "failed:Protobuf parsing failed");
        // Pieces of the raw failure above. Finding any one of them in the text means the engine's
        // words leaked through to the user.
        const QStringList engineText{QStringLiteral("Failed to load"), QStringLiteral("/models"),
                                     QStringLiteral("Protobuf")};
        // The trailing space matters: the phrase is matched as one run, so the text has to go on
        // after "model", here with the place in the settings.
        const QString damaged = QStringLiteral("could not be loaded; its files may be damaged. Download it again, "
                                               "press Try Again, or choose another model ");
        // The engines' failures are said for the user (OnDeviceEngines): the hold tells them as they are.
        const QString refused = QStringLiteral("The model could not be downloaded: the connection to the download "
                                               "server failed. Check the internet connection, then try again.");
        // This phrase and the next exclude each other: held rows that require one generally forbid
        // the other, which catches a text in the wrong tense.
        const QString whileRecording = QStringLiteral("are not being transcribed");
        const QString afterStop = QStringLiteral("were not transcribed");
        const QString onceStopped = QStringLiteral("once the meeting stops");
        const QString settings = QStringLiteral("in Settings \u203a Transcription");
        // Another model is on disk here, yet the hold is due: only the chosen one counts. The id
        // is forbidden because the text must show the title, and the match is case-sensitive, so
        // "Tiny" does not trip over "whisper-tiny".
        QTest::newRow("Whisper not on disk, recording")
            << Facts{TranscriptionMethod::whisperKit, tiny, {QStringLiteral("whisper-base")}, {}, false, {}} << true
            << true << int(Remedy::download)
            << QStringList{whileRecording, QStringLiteral("\u201cTiny\u201d is not on this computer"),
                           QStringLiteral("Download it ") + settings + QStringLiteral(" ") + onceStopped,
                           QStringLiteral("sound is kept")}
            << QStringList{afterStop, tiny};
        // Stopped, the settings are open: the text says plainly to download it there.
        QTest::newRow("Whisper not on disk, stopped")
            << Facts{TranscriptionMethod::whisperKit, tiny, {}, {}, false, {}} << false << true
            << int(Remedy::download)
            << QStringList{afterStop, QStringLiteral("\u201cTiny\u201d is not on this computer"),
                           QStringLiteral("Download it ") + settings + QStringLiteral(". "),
                           QStringLiteral("sound is kept")}
            << QStringList{whileRecording, onceStopped, QStringLiteral("can be changed")};
        QTest::newRow("Whisper named by its menu title")
            << Facts{TranscriptionMethod::whisperKit, turbo, {}, {}, false, {}} << true << true
            << int(Remedy::download) << QStringList{QStringLiteral("\u201cLarge V3 Turbo\u201d")}
            << QStringList{turbo};
        QTest::newRow("Whisper model the menu doesn't offer, named by its id")
            << Facts{TranscriptionMethod::whisperKit, QStringLiteral("whisper-custom"), {}, {}, false, {}} << false
            << true << int(Remedy::download) << QStringList{QStringLiteral("\u201cwhisper-custom\u201d")}
            << QStringList{};
        // The chosen model is in the on-disk list and a failure is set, which turns the remedy
        // from download into downloadAgain.
        QTest::newRow("Whisper on disk, failing to load, recording")
            << Facts{TranscriptionMethod::whisperKit, tiny, {tiny}, {}, false, failure} << true << true
            << int(Remedy::downloadAgain)
            << QStringList{whileRecording, QStringLiteral("\u201cTiny\u201d is on this computer but ") + damaged,
                           settings + QStringLiteral(" ") + onceStopped}
            << QStringList{afterStop} + engineText;
        QTest::newRow("Whisper on disk, failing to load, stopped")
            << Facts{TranscriptionMethod::whisperKit, tiny, {tiny}, {}, false, failure} << false << true
            << int(Remedy::downloadAgain)
            << QStringList{afterStop, damaged, QStringLiteral("choose another model ") + settings + QStringLiteral(". ")}
            << QStringList{whileRecording, onceStopped} + engineText;
        // Gives two rows that differ only in the recording flag. The failure has to appear whole,
        // followed directly by the next sentence and with no bracket around it. Waiting for the
        // meeting to stop is not mentioned in either, as the remedy is a retry.
        for (const bool recording : {true, false})
            QTest::addRow("Parakeet failing to download, %s", recording ? "recording" : "stopped")
                << Facts{TranscriptionMethod::fluidAudio, tiny, {}, {}, false, refused}
                << recording << true << int(Remedy::retry)
                << QStringList{recording ? whileRecording : afterStop,
                               QStringLiteral("the Parakeet model is not ready. ") + refused + QStringLiteral(" This"),
                               QStringLiteral("sound is kept")}
                << QStringList{recording ? afterStop : whileRecording, onceStopped, QStringLiteral("(")};
        // Missing from disk as in the download rows, but listed as downloading, so the words are
        // merely late and no hold is due.
        QTest::newRow("Whisper downloading") << Facts{TranscriptionMethod::whisperKit, tiny, {}, {tiny}, false, {}}
                                             << true << false << 0 << QStringList{} << QStringList{};
        // On disk, not loaded and without a failure means loading is still under way. The failure
        // text is what separates this from the downloadAgain rows.
        QTest::newRow("Whisper on disk, loading") << Facts{TranscriptionMethod::whisperKit, tiny, {tiny}, {}, false, {}}
                                                  << true << false << 0 << QStringList{} << QStringList{};
        // Both lists are empty, yet a loaded model is enough to rule out a hold.
        QTest::newRow("Whisper loaded") << Facts{TranscriptionMethod::whisperKit, tiny, {}, {}, true, {}} << false
                                        << false << 0 << QStringList{} << QStringList{};
        // The empty on-disk list, which holds a Whisper meeting, means nothing for this method;
        // only a failure would.
        QTest::newRow("Parakeet loading") << Facts{TranscriptionMethod::fluidAudio, tiny, {}, {}, false, {}} << true
                                          << false << 0 << QStringList{} << QStringList{};
        // A failure text is present but must not count, because this method does not wait for an
        // on-device model.
        QTest::newRow("OpenAI") << Facts{TranscriptionMethod::openAI, tiny, {}, {}, false, QStringLiteral("old")}
                                << true << false << 0 << QStringList{} << QStringList{};
    }
    void holdsOnlyWhileTheModelCannotTranscribe() {
        QFETCH(Facts, facts);
        QFETCH(bool, recording);
        QFETCH(bool, held);
        QFETCH(int, remedy);
        QFETCH(QStringList, says);
        QFETCH(QStringList, neverSays);
        facts.recording = recording;
        const QUuid meeting = QUuid::createUuid();
        const auto hold = TranscriptionHold::of(meeting, facts);
        QCOMPARE(hold.has_value(), held);
        // Rows without a hold end here; their remaining columns are placeholders, and reading an
        // empty optional would be undefined.
        if (!hold)
            return;
        QCOMPARE(hold->meeting, meeting);
        QCOMPARE(int(hold->remedy), remedy);
        QVERIFY2(hold->text.startsWith(QStringLiteral("This meeting's words ")), qPrintable(hold->text));
        for (const QString& part : says)
            QVERIFY2(hold->text.contains(part), qPrintable(hold->text + QStringLiteral(" lacks ") + part));
        for (const QString& part : neverSays)
            QVERIFY2(!hold->text.contains(part), qPrintable(hold->text + QStringLiteral(" has ") + part));
        // The failure may already bring this phrase, as "could not be downloaded" does in the
        // Parakeet rows. That makes one, so a lead-in repeating it would count two and fail.
        QVERIFY2(hold->text.count(QStringLiteral("could not be")) <= 1, qPrintable(hold->text));
    }

    // Try Again and Download Again say at once that they run: the hold stays
    // the meeting's, with its remedy, until the attempt ends.
    void anAttemptTheUserAskedForSaysSo() {
        const QUuid meeting = QUuid::createUuid();
        // The model is on disk with a failure, so a hold is certain. Both attempts below start
        // from it.
        const auto failed = TranscriptionHold::of(
            meeting, {TranscriptionMethod::whisperKit, QStringLiteral("whisper-tiny"), {QStringLiteral("whisper-tiny")},
                      {}, false, QStringLiteral("could not be loaded"), true});
        QVERIFY(failed);
        QCOMPARE(failed->attempt, TranscriptionHold::Attempt::none);
        using Attempt = TranscriptionHold::Attempt;
        // Each opening ends in a space because the rest of the hold's text has to follow it.
        const std::pair<Attempt, QString> attempts[] = {{Attempt::loading, "Trying to load the model again… "},
                                                        {Attempt::downloading, "Downloading the model again… "}};
        for (const auto& [attempt, says] : attempts) {
            // The failed hold is const and stays as it was, so the second pass does not build on
            // the first one's text.
            const auto trying = failed->trying(attempt);
            QVERIFY2(trying.text.startsWith(says), qPrintable(trying.text));
            QVERIFY(trying.text.contains(QStringLiteral("sound is kept")));
            QCOMPARE(trying.meeting, meeting);
            QCOMPARE(trying.remedy, failed->remedy);
            // The failure that comes back differs from it, so the screen shows it again.
            QVERIFY(trying != *failed);
        }
    }
};

// Runs without an application object or event loop, which is enough as both tests only call
// functions that return their result directly.
QTEST_APPLESS_MAIN(tst_TranscriptionHold)
#include "tst_TranscriptionHold.moc"
