/*
 * Exercises the recording manager's rules for chunk length, merging results, choosing and storing
 * the transcription method, starting and stopping, and reading a recording folder back, along with
 * the chunk router's numbering. Most tests prepare a RecordingManagerTestbed (stored settings,
 * key, microphone), build a manager from it, and then act as the engine by calling a callback kept
 * in the last entry of bed.setups. Effects can arrive on a later event loop turn, so the tests
 * pump events or poll with the QTRY macros before comparing. Stored settings are read back through
 * a second UserDefaults on the same path, apart from the manager's own properties.
 */
#include "ChunkFiles.h"
#include "RecordingManagerTestbed.h"

#include "audio/RecordingError.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsFileWriter.h"
#include "transcription/ChunkRouter.h"
#include "transcription/RequestStartNewRecording.h"
#include "transcription/TranscriptionError.h"

#include "audio/AudioChunk.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

// Makes the enum known to Qt's metatype system, through which addColumn and QFETCH carry the table
// values.
Q_DECLARE_METATYPE(TranscriptionMethod)

class tst_RecordingManagerRules : public QObject {
    Q_OBJECT
private slots:
    // An absent, zero or negative stored length counts as not set, and the method then decides: 30
    // seconds for fluidAudio, 10 for openAI and whisperKit. A positive length wins over the
    // method's default but is raised to at least 5.
    void chunkLength_data() {
        QTest::addColumn<std::optional<qint64>>("stored");
        QTest::addColumn<TranscriptionMethod>("method");
        QTest::addColumn<int>("seconds");
        const auto parakeet = TranscriptionMethod::fluidAudio;
        const auto cloud = TranscriptionMethod::openAI;
        const auto whisper = TranscriptionMethod::whisperKit;
        QTest::newRow("absent, Parakeet") << std::optional<qint64>() << parakeet << 30;
        QTest::newRow("absent, cloud") << std::optional<qint64>() << cloud << 10;
        QTest::newRow("absent, Whisper") << std::optional<qint64>() << whisper << 10;
        QTest::newRow("zero, Parakeet") << std::optional<qint64>(0) << parakeet << 30;
        QTest::newRow("zero, Whisper") << std::optional<qint64>(0) << whisper << 10;
        QTest::newRow("negative, Parakeet") << std::optional<qint64>(-4) << parakeet << 30;
        QTest::newRow("negative, cloud") << std::optional<qint64>(-4) << cloud << 10;
        // The minimum applies whatever the method: 1 and 3 both become 5 instead of falling back
        // to the default of 30 or 10. 5 itself passes unchanged, and so does 7.
        QTest::newRow("one gives the minimum") << std::optional<qint64>(1) << parakeet << 5;
        QTest::newRow("three gives the minimum") << std::optional<qint64>(3) << cloud << 5;
        QTest::newRow("five") << std::optional<qint64>(5) << whisper << 5;
        QTest::newRow("seven") << std::optional<qint64>(7) << parakeet << 7;
    }
    void chunkLength() {
        QFETCH(std::optional<qint64>, stored);
        QFETCH(TranscriptionMethod, method);
        QFETCH(int, seconds);
        QCOMPARE(RecordingManager::chunkDurationSeconds(stored, method), seconds);
    }

    // Each word reads as chunk index, source, and e for eager or f for final. The column "after"
    // gives the exact order of the list, not only its members.
    void merge_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<QString>("after");
        // The incoming 4-system-f removes 4-system-e and the older 4-system-f. 4-mic-e stays
        // because its source differs, 3-system-f because its index does, and the new entry goes to
        // the end rather than into the freed place.
        QTest::newRow("final replaces both kinds of its chunk and source")
            << "4-system-e 4-mic-e 4-system-f 3-system-f"
            << "4-system-f"
            << "4-mic-e 3-system-f 4-system-f";
        QTest::newRow("eager replaces only the eager one") << "4-system-e 4-mic-e 3-system-f"
                                                           << "4-system-e"
                                                           << "4-mic-e 3-system-f 4-system-e";
        // A late snapshot must not displace or join the finished text of the same chunk and
        // source, so the list stays as it was.
        QTest::newRow("eager after the final is dropped") << "4-system-f 4-mic-e"
                                                          << "4-system-e"
                                                          << "4-system-f 4-mic-e";
        QTest::newRow("eager beside another source's final") << "4-mic-f"
                                                             << "4-system-e"
                                                             << "4-mic-f 4-system-e";
        // Index 2 lands behind index 5: the manager's list is appended to, and whoever needs time
        // order has to sort it.
        QTest::newRow("arrival order, not sorted") << "5-combined-f"
                                                   << "2-combined-f"
                                                   << "5-combined-f 2-combined-f";
    }
    void merge() {
        QFETCH(QString, before);
        QFETCH(QString, incoming);
        QFETCH(QString, after);
        RecordingManagerTestbed bed;
        auto manager = bed.makeManager();
        // The starting list is assigned whole rather than merged entry by entry. The first row
        // holds an eager and a final 4-system together, a state that merging could not produce.
        manager->transcriptions = parseResults(before);
        // The result takes the engine's route into the manager, through the callback handed over
        // at its latest setup.
        bed.setups.last().resultCallback(parseResults(incoming).constFirst());
        // Lets a merge that was queued to the event loop run before the list is read.
        QCoreApplication::processEvents();
        QCOMPARE(resultIds(manager->transcriptions()), resultIds(parseResults(after)));
        // The kept entry is the incoming one, not an older one of the same identity.
        if (before != after)
            QCOMPARE(manager->transcriptions().constLast().text, incoming);
    }

    // The summary goes by timestamp, not by list position. The list holds the later result first
    // and the partial one arrives last, yet the text reads first (10 seconds earlier), third, last
    // (5 seconds later). The partial result counts as one of the 3.
    void latestSummaryAfterPartialResult() {
        RecordingManagerTestbed bed;
        auto manager = bed.makeManager();
        auto later = makeResult(1, QStringLiteral("mic"), false, QStringLiteral("third words here"));
        auto first = makeResult(0, QStringLiteral("system"), false, QStringLiteral("first words"));
        first.timestamp = later.timestamp.addSecs(-10);
        manager->transcriptions = QList<TranscriptionResult>{later, first};
        auto partial = makeResult(2, QStringLiteral("mic"), false, QStringLiteral("last part"), true);
        partial.timestamp = later.timestamp.addSecs(5);
        bed.setups.last().resultCallback(partial);
        QTRY_COMPARE(
            manager->latestSummary(),
            QStringLiteral("Summary of 3 transcriptions: first words third words here last part..."));
    }

    // After its load failed nothing prepares the model: a chunk that finds it
    // missing says it is not ready, and no preparation is claimed.
    void modelNotLoadedMarksALocalModelAsNotReady() {
        RecordingManagerTestbed bed;
        // The method has to be stored before makeManager, because the manager picks it up while it
        // is being constructed.
        bed.defaults().set(QStringLiteral("transcriptionMethod"), QStringLiteral("Parakeet (Local)"));
        auto manager = bed.makeManager();
        // Waits for the load begun at construction to end; otherwise the later check that nothing
        // is loading could fail because of that first load.
        QTRY_VERIFY(!manager->isTranscriptionModelLoading());
        // The failed load's report comes first.
        QTRY_VERIFY(manager->error().has_value());
        // Clears the load's own report, so the wait below can only be satisfied by the error sent
        // through the callback.
        manager->error = std::nullopt;
        bed.setups.last().errorCallback(TranscriptionError::modelNotLoaded());
        QTRY_VERIFY(manager->error().has_value());
        QCOMPARE(manager->error()->description, QStringLiteral("Whisper model is not loaded"));
        QVERIFY(!manager->isTranscriptionModelLoading());
        QVERIFY(!manager->transcriptionModelLoaded());
    }

    // Only the cloud method depends on a key. The two local methods are kept even though no valid
    // key exists.
    void ensureUsableTranscriptionMethod_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("validKey");
        QTest::addColumn<bool>("switched");
        QTest::newRow("cloud without a key") << "OpenAI API" << false << true;
        QTest::newRow("cloud with a key") << "OpenAI API" << true << false;
        QTest::newRow("Parakeet") << "Parakeet (Local)" << false << false;
        QTest::newRow("Whisper") << TranscriptionMethods::rawValue(TranscriptionMethod::whisperKit) << false
                                 << false;
    }
    // A notice is returned exactly when the method was switched. The outcome is then checked in
    // three places that must agree: the manager's property, the stored setting and the method of
    // the latest engine setup.
    void ensureUsableTranscriptionMethod() {
        QFETCH(QString, stored);
        QFETCH(bool, validKey);
        QFETCH(bool, switched);
        RecordingManagerTestbed bed;
        bed.defaults().set(QStringLiteral("transcriptionMethod"), stored);
        bed.validKey = validKey;
        auto manager = bed.makeManager();
        const auto notice = manager->ensureUsableTranscriptionMethod();
        const QString now = switched ? QStringLiteral("Parakeet (Local)") : stored;
        QCOMPARE(notice.has_value(), switched);
        if (switched)
            QCOMPARE(*notice, QStringLiteral(
                                  "OpenAI key not configured. Switched transcription to Parakeet (Local)."));
        QCOMPARE(TranscriptionMethods::rawValue(manager->transcriptionMethod()), now);
        // Reads the setting by its path instead of asking the manager, so a switch that changed
        // only the property would fail here.
        QCOMPARE(UserDefaults(SettingsFileWriter::shared(), bed.settingsPath())
                     .string(QStringLiteral("transcriptionMethod")),
                 now);
        // Holds for the rows without a switch too, where the latest setup is the one made at
        // construction.
        QCOMPARE(bed.setups.last().method, manager->transcriptionMethod());
    }

    // With an unknown stored name the key decides: openAI if it is valid, fluidAudio if not.
    void constructionWithAnUnknownMethod_data() {
        QTest::addColumn<bool>("validKey");
        QTest::addColumn<TranscriptionMethod>("method");
        QTest::newRow("valid key keeps the cloud") << true << TranscriptionMethod::openAI;
        QTest::newRow("no key takes Parakeet") << false << TranscriptionMethod::fluidAudio;
    }
    void constructionWithAnUnknownMethod() {
        QFETCH(bool, validKey);
        QFETCH(TranscriptionMethod, method);
        RecordingManagerTestbed bed;
        // Differs from the known name "OpenAI API" only in case, which is enough to make it
        // unknown: stored names are matched exactly.
        bed.defaults().set(QStringLiteral("transcriptionMethod"), QStringLiteral("openai api"));
        bed.defaults().set(QStringLiteral("whisperKitModelSize"), QStringLiteral("whisper-tiny"));
        bed.validKey = validKey;
        auto manager = bed.makeManager();
        QCOMPARE(manager->transcriptionMethod(), method);
        QCOMPARE(manager->whisperKitModelSize(), QStringLiteral("whisper-tiny"));
        // The fallback is settled before the engine is set up, so there is one setup and not a
        // second one to correct the first.
        QCOMPARE(bed.setups.size(), 1);
        QCOMPARE(bed.setups.last().whisperKitModelSize, QStringLiteral("whisper-tiny"));
        // The fallback applies to the running manager only; construction leaves the stored text as
        // it found it. ensureUsableTranscriptionMethod, by contrast, stores the method it switches
        // to.
        QCOMPARE(UserDefaults(SettingsFileWriter::shared(), bed.settingsPath())
                     .string(QStringLiteral("transcriptionMethod")),
                 QStringLiteral("openai api"));
    }

    // Assigning to these properties has effects beyond the value. A new method stores itself and
    // sets up the engine again, while a new model size stores itself and goes to the service
    // already in use.
    void assigningTheSettingsRunsTheirHandlers() {
        RecordingManagerTestbed bed;
        bed.validKey = true;
        auto manager = bed.makeManager();
        manager->transcriptionMethod = TranscriptionMethod::fluidAudio;
        // Construction made the first setup and the change of method the second.
        QCOMPARE(bed.setups.size(), 2);
        QCOMPARE(bed.setups.last().method, TranscriptionMethod::fluidAudio);
        QCOMPARE(UserDefaults(SettingsFileWriter::shared(), bed.settingsPath())
                     .string(QStringLiteral("transcriptionMethod")),
                 QStringLiteral("Parakeet (Local)"));
        // Assigning the value it already has is no change, so the engine is not set up a third
        // time.
        manager->transcriptionMethod = TranscriptionMethod::fluidAudio;
        QCOMPARE(bed.setups.size(), 2);
        manager->whisperKitModelSize = QStringLiteral("whisper-base");
        // Still 2: a new model size does not rebuild the engine, and the check below finds the
        // size on the existing service.
        QCOMPARE(bed.setups.size(), 2);
        QCOMPARE(bed.services.last().lock()->whisperKitModelSize(), QStringLiteral("whisper-base"));
        QCOMPARE(UserDefaults(SettingsFileWriter::shared(), bed.settingsPath())
                     .string(QStringLiteral("whisperKitModelSize")),
                 QStringLiteral("whisper-base"));
    }

    // Stopping with nothing running still completes, so a caller waiting on either callback is not
    // left hanging. Both are checked without pumping events, which means they have run by the time
    // stopRecording returns.
    void stopWithoutStart() {
        RecordingManagerTestbed bed;
        auto manager = bed.makeManager();
        int calls = 0;
        // Starts out with a value, so that finding it empty later proves the handler was passed no
        // folder, not merely that nothing was written.
        std::optional<QUrl> folder = QUrl(QStringLiteral("file:///placeholder"));
        manager->recordingFinished = [&](std::optional<QUrl> finished) {
            ++calls;
            folder = finished;
        };
        bool completed = false;
        manager->stopRecording([&completed] { completed = true; });
        QVERIFY(completed);
        QCOMPARE(calls, 1);
        QVERIFY(!folder);
        QVERIFY(!manager->isRecording());
        QCOMPARE(manager->recordingDuration(), 0.0);
    }

    // The second attempt shows that a failed start leaves nothing behind that would block the next
    // one or change its message.
    void startWithoutMicrophoneFailsEveryTime() {
        RecordingManagerTestbed bed;
        bed.validKey = true;
        bed.microphoneDevice.present = false;
        auto manager = bed.makeManager();
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Declared inside the loop, so the second wait cannot be met by the first attempt's
            // answer.
            std::optional<Result<void>> outcome;
            manager->startRecording(false, [&outcome](Result<void> result) { outcome = result; });
            QTRY_VERIFY(outcome.has_value());
            QVERIFY(!outcome->ok());
            QCOMPARE(outcome->error().description,
                     QStringLiteral("No microphone was found, so nothing can be recorded. Check that a microphone is "
                                    "connected and chosen as the input in the sound settings, then try again."));
            QVERIFY(!manager->isRecording());
        }
    }

    void onlyANewMeetingStartsEmpty_data() {
        QTest::addColumn<bool>("isResuming");
        QTest::newRow("new meeting") << false;
        QTest::newRow("resumed meeting") << true;
    }
    // A new meeting drops the earlier transcripts and summary, a resumed one keeps them. Both are
    // given content first, so an empty value afterwards can only come from the start.
    void onlyANewMeetingStartsEmpty() {
        QFETCH(bool, isResuming);
        RecordingManagerTestbed bed;
        bed.validKey = true;
        // Without a microphone the start fails after the meeting has been set up.
        bed.microphoneDevice.present = false;
        auto manager = bed.makeManager();
        manager->transcriptions = QList<TranscriptionResult>{makeResult(0, QStringLiteral("mic"), false)};
        manager->latestSummary = QStringLiteral("Summary of 1 transcriptions: words...");
        std::optional<Result<void>> outcome;
        manager->startRecording(isResuming, [&outcome](Result<void> result) { outcome = result; });
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(manager->transcriptions().size(), isResuming ? 1 : 0);
        QCOMPARE(manager->latestSummary().isEmpty(), !isResuming);
    }

    void refreshModelStatusWithTheCloudChangesNothing() {
        RecordingManagerTestbed bed;
        bed.validKey = true;
        auto manager = bed.makeManager();
        // Delivers what construction left in the queue, so that none of it is counted as a change
        // below.
        QCoreApplication::sendPostedEvents();
        // Set before subscribing, so this assignment is not counted itself. It also gives a
        // refresh something to reset, which it must not do while the cloud method is in use.
        manager->isTranscriptionModelLoading = true;
        int changes = 0;
        auto watching = manager->subscribeWillChange([&changes] { ++changes; });
        manager->refreshModelStatus();
        // A change that the refresh had merely queued would show up here and be counted.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(changes, 0);
    }

    // The window callback runs within the call, the notification only on a later turn. The events
    // list therefore holds just "window" right after the call, and "StartNewRecording" follows
    // once the loop has run.
    void requestStartNewRecordingPostsLater() {
        NotificationCenter bus;
        QStringList events;
        auto observing = bus.addObserver(QStringLiteral("StartNewRecording"), [&events](
                                                                                  const Notification& note) {
            // The suffix makes unexpected userInfo visible: the comparison below holds only if the
            // notification carries none.
            events.append(note.name + (note.userInfo.isEmpty() ? QString() : QStringLiteral(" with info")));
        });
        requestStartNewRecording([&events] { events.append(QStringLiteral("window")); }, bus);
        QCOMPARE(events, QStringList{QStringLiteral("window")});
        QTRY_COMPARE(events, (QStringList{QStringLiteral("window"), QStringLiteral("StartNewRecording")}));
        // An empty callback is allowed. Only the notification is added then, which takes the count
        // from 2 to 3.
        requestStartNewRecording({}, bus);
        QTRY_COMPARE(events.size(), 3);
    }

    // Whether a result is found depends on the metadata file existing and parsing as JSON, not on
    // what it contains. Valid JSON with missing or mistyped members still gives a result, with an
    // empty timestamp and 0 chunks.
    void loadRecordingResult_data() {
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<qint64>("totalChunks");
        QTest::newRow("complete") << QByteArray(
                                         R"({"sessionTimestamp": "4 Mar 2025 09-15-00", "totalChunks": 3})")
                                  << true << "4 Mar 2025 09-15-00" << qint64(3);
        // 2.5 gives 0, not 2: a number that is not whole is treated like a member of the wrong
        // type, without rounding.
        QTest::newRow("members of other types")
            << QByteArray(R"({"sessionTimestamp": 7, "totalChunks": 2.5})") << true << "" << qint64(0);
        QTest::newRow("not an object") << QByteArray("[1, 2]") << true << "" << qint64(0);
        QTest::newRow("not JSON") << QByteArray("{totalChunks") << false << "" << qint64(0);
        // Empty bytes tell the test below to write no metadata file at all.
        QTest::newRow("no metadata file") << QByteArray() << false << "" << qint64(0);
    }
    void loadRecordingResult() {
        QFETCH(QByteArray, metadata);
        QFETCH(bool, found);
        QFETCH(QString, timestamp);
        QFETCH(qint64, totalChunks);
        QTemporaryDir dir;
        // A subfolder that must not turn up among the result's files.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("nested")));
        for (const auto& name : {QStringLiteral("system_audio_0.wav"), QStringLiteral("notes.WAV")}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (!metadata.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("recording_metadata.json")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(metadata) == metadata.size());
        }
        const auto result = RecordingManager::loadRecordingResult(QUrl::fromLocalFile(dir.path()));
        QCOMPARE(result.has_value(), found);
        // The remaining checks read through the optional, which is empty for these rows.
        if (!found)
            return;
        QCOMPARE(result->folderURL, QUrl::fromLocalFile(dir.path()));
        QCOMPARE(result->timestamp, timestamp);
        QCOMPARE(result->totalChunks, totalChunks);
        // The two audio names and the metadata file make 3; the nested folder is not counted. Of
        // these, audioFiles gives only system_audio_0.wav and leaves out notes.WAV.
        QCOMPARE(result->files.size(), 3);
        QCOMPARE(result->audioFiles(),
                 QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("system_audio_0.wav")))});
        // A folder that does not exist gives no result, the same answer as a missing metadata
        // file.
        QVERIFY(!RecordingManager::loadRecordingResult(
            QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone")))));
    }

    // Final chunks take their index and advance it; snapshots carry the running
    // chunk's. Each goes on with the recording it came from.
    void chunkIndexes() {
        ChunkRouter router;
        QList<QPair<qint64, bool>> handed;
        router.setSink([&handed](const AudioChunk& chunk, qint64 index, const QString& recording) {
            // A failed QCOMPARE returns from this lambda only, so that chunk is not appended and
            // the list comparison below fails as well.
            QCOMPARE(recording, QStringLiteral("/recording"));
            handed.append({index, chunk.isEager});
        });
        AudioChunk eager;
        eager.isEager = true;
        const AudioChunk final;
        for (const auto& chunk : {eager, eager, final, eager, final, final, eager})
            router.handleCompletedChunk(chunk, QStringLiteral("/recording"));
        // The two snapshots share index 0 with the final chunk that follows and moves the counter
        // to 1. Then come a snapshot and a final at 1, a final at 2, and a snapshot at 3, which
        // leaves the counter at 3.
        const QList<QPair<qint64, bool>> expected = {{0, true},  {0, true},  {0, false}, {1, true},
                                                     {1, false}, {2, false}, {3, true}};
        QCOMPARE(handed, expected);
        QCOMPARE(router.currentChunkIndex(), 3);
        // Without a sink the final chunk is handed to nobody but still uses up its index, so the
        // counter goes from 3 to 4 and later chunks keep their numbers.
        router.setSink({});
        router.handleCompletedChunk(final, QStringLiteral("/recording"));
        QCOMPARE(handed.size(), expected.size());
        QCOMPARE(router.currentChunkIndex(), 4);
    }

    // A chunk that no sink takes: a snapshot's temporary files go, a finished chunk's stay.
    void chunksWithoutASink() {
        // Holds the chunks' audio and also serves as the recording they belong to. The directory
        // is deleted with this object, so the files the router leaves in place do not outlive the
        // test.
        QTemporaryDir folder;
        const QDateTime start = QDateTime::currentDateTime();
        const auto snapshot = ChunkFiles::eager(folder.path(), 0, 3000, start);
        const auto final = ChunkFiles::finished(folder.path(), 0, start);
        ChunkRouter router;
        router.handleCompletedChunk(snapshot, folder.path());
        router.handleCompletedChunk(final, folder.path());
        QVERIFY(!QFile::exists(snapshot.systemAudioURL.toLocalFile()));
        QVERIFY(QFile::exists(final.systemAudioURL.toLocalFile()));
        QVERIFY(QFile::exists(final.micAudioURL.toLocalFile()));
    }
};

QTEST_GUILESS_MAIN(tst_RecordingManagerRules)
#include "tst_RecordingManagerRules.moc"
