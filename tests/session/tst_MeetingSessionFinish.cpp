#include "SessionTestbed.h"

#include "audio/RecordingService.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;

namespace {

QStringList finalTexts(const QString& structured) {
    QStringList texts;
    for (const auto& element : QJsonDocument::fromJson(structured.toUtf8()).array())
        if (!element.toObject().value("isEager").toBool())
            texts.append(element.toObject().value("text").toString());
    return texts;
}

// The last chunk's two final sentences: system audio's and the microphone's.
const QStringList lastChunk{QStringLiteral("Speaker said 0"), QStringLiteral("I said 0")};

bool holdsOnce(const Note& note, const QStringList& sentences) {
    const QStringList texts = finalTexts(note.structuredTranscript);
    return std::all_of(sentences.begin(), sentences.end(), [&](const QString& sentence) {
        return texts.count(sentence) == 1 && note.rawTranscript.count(sentence) == 1;
    });
}

} // namespace

// The end of a meeting whose last chunk the model answers slowly, as a real
// model does on a laptop: the finish keeps its words, and so does a quit
// asked for during the finish. Over the real recording manager, sound server
// and notes file; the meetings record less than their one chunk (60 s), so the
// stop closes the only chunk.
class tst_MeetingSessionFinish : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AudioHarness> audio;
    std::unique_ptr<SessionTestbed> bed;

    // A meeting recording a second or more, whose chunk is answered `delay` after it is handed over.
    std::optional<QUuid> recordASecond(std::chrono::milliseconds delay) {
        bed->defaults.set(RecordingManager::chunkDurationSecondsKey, 60);
        bed->setAnswerDelay(delay);
        const auto id = bed->start();
        if (!id || !bed->begin())
            return std::nullopt;
        if (!QTest::qWaitFor([&] { return bed->session->recordingTimeString() != QStringLiteral("00:00"); }, 20000))
            return std::nullopt;
        return id;
    }
    bool managerHolds(const QString& text) const {
        const auto results = bed->manager->transcriptions();
        return std::any_of(results.begin(), results.end(),
                           [&](const TranscriptionResult& result) { return result.text == text && !result.isEager; });
    }

private slots:
    void initTestCase() {
        audio = std::make_unique<AudioHarness>();
        QVERIFY(audio->isReady());
    }
    void cleanupTestCase() { audio.reset(); }
    void cleanup() { bed.reset(); }

    // Past the old 2 s wait; the finish waits up to the chunk's length.
    void theFinishWaitsForTheLastChunk() {
        bed = std::make_unique<SessionTestbed>(*audio);
        const auto id = recordASecond(3s);
        QVERIFY(id);
        QCOMPARE(bed->finish(false), std::optional(true));
        const auto saved = bed->storedNote(*id);
        QVERIFY(saved);
        QVERIFY2(holdsOnce(*saved, lastChunk), qPrintable(saved->structuredTranscript));
    }

    // The model needs longer than the finish waits: its words come after the save.
    void aResultAfterTheSaveIsAddedToTheSavedNote_data() {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("kept") << false;
        QTest::newRow("deleted by the user meanwhile") << true;
    }
    void aResultAfterTheSaveIsAddedToTheSavedNote() {
        QFETCH(bool, deleted);
        bed = std::make_unique<SessionTestbed>(*audio, SessionTestbed::Options{.lateResultsLimit = 500ms});
        const auto id = recordASecond(3s);
        QVERIFY(id);
        QCOMPARE(bed->finish(false), std::optional(true));
        QVERIFY(!bed->session->activeMeetingNoteId());
        const auto saved = bed->storedNote(*id);
        QVERIFY(saved);
        QVERIFY2(!saved->rawTranscript.contains("I said 0"), qPrintable(saved->rawTranscript));
        if (deleted)
            bed->store.notifier().deleteNote(*id);

        QTRY_VERIFY_WITH_TIMEOUT(managerHolds("I said 0"), 20000);
        if (deleted) {
            bed->store.notifier().waitForPendingWrites();
            // Time for a late write that must not bring the row back.
            QTest::qWait(300);
            bed->store.notifier().waitForPendingWrites();
            QVERIFY(!bed->storedNote(*id));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(holdsOnce(*bed->storedNote(*id), lastChunk), 5000);
        const auto updated = *bed->storedNote(*id);
        // Everything else as the save left it; the list shows the new texts.
        QCOMPARE(updated.totalMeetingTime, saved->totalMeetingTime);
        QCOMPARE(updated.recordingPath, saved->recordingPath);
        QCOMPARE(updated.title, saved->title);
        const auto listed = [&] {
            const auto notes = bed->store.notifier().notes();
            const auto entry = std::find(notes.begin(), notes.end(), updated);
            return entry == notes.end() ? Note() : *entry;
        };
        QTRY_COMPARE(listed().structuredTranscript, updated.structuredTranscript);
        QVERIFY(listed().updatedAt > saved->updatedAt);
    }

    // A quit during the finish saves the meeting as it stands at once, then
    // again with the last chunk's words.
    void aQuitDuringTheFinishKeepsTheLastChunk() {
        bed = std::make_unique<SessionTestbed>(*audio);
        const auto id = recordASecond(3s);
        QVERIFY(id);
        auto& session = *bed->session;
        std::optional<bool> finished;
        session.finishMeeting(false, [&](bool saved) { finished = saved; });
        QVERIFY(session.isFinishing());
        std::optional<bool> quit;
        // A quit's limit longer than the model takes on both of the chunk's files.
        session.finishBeforeQuit([&](bool saved) { quit = saved; }, 20s);
        // Its exact length is in the row before its last words come.
        QTRY_VERIFY_WITH_TIMEOUT(bed->storedNote(*id)->totalMeetingTime == session.meetingDuration(), 10000);
        QVERIFY(!quit);
        QVERIFY(!bed->storedNote(*id)->rawTranscript.contains("I said 0"));

        QTRY_VERIFY_WITH_TIMEOUT(quit, 30000);
        QCOMPARE(*quit, true);
        QCOMPARE(finished, std::optional(true));
        QVERIFY(!session.isFinishing());
        bed->store.notifier().waitForPendingWrites();
        const auto saved = bed->storedNote(*id);
        QVERIFY2(holdsOnce(*saved, lastChunk), qPrintable(saved->structuredTranscript));
    }

    // Notes that never come are given up; the meeting keeps everything else.
    void aQuitGivesUpNotesBeingGenerated() {
        bed = std::make_unique<SessionTestbed>(*audio);
        bed->server.script("/v1/chat/completions", FakeOpenAIServer::neverAnswers());
        const auto id = recordASecond(0ms);
        QVERIFY(id);
        auto& session = *bed->session;
        session.userNotes = QStringLiteral("Ship on Friday");
        session.finishMeeting(true);
        QTRY_VERIFY_WITH_TIMEOUT(session.isGeneratingAISummary(), 20000);
        std::optional<bool> quit;
        QElapsedTimer quitting;
        quitting.start();
        session.finishBeforeQuit([&](bool saved) { quit = saved; }, 5s);
        QTRY_VERIFY_WITH_TIMEOUT(quit, 20000);
        qInfo("a quit while notes are generated took %.1f s", quitting.elapsed() / 1000.0);
        QCOMPARE(*quit, true);
        bed->store.notifier().waitForPendingWrites();
        const auto saved = bed->storedNote(*id);
        QVERIFY2(holdsOnce(*saved, lastChunk), qPrintable(saved->structuredTranscript));
        QCOMPARE(saved->userNotes, QStringLiteral("Ship on Friday"));
        QCOMPARE(saved->formattedNotes, QString());
        QVERIFY(saved->totalMeetingTime >= 1.0);
    }

    // Meeting A stops while the model still has its last chunk, and meeting B
    // starts at once: A's words go to A, once, and B's transcript has only B's.
    void aStoppedMeetingsLastWordsStayItsOwn() {
        bed = std::make_unique<SessionTestbed>(*audio, SessionTestbed::Options{.lateResultsLimit = 300ms});
        const auto first = recordASecond(3s);
        QVERIFY(first);
        QCOMPARE(bed->finish(false), std::optional(true));
        QVERIFY(!holdsOnce(*bed->storedNote(*first), lastChunk));
        bed->setAnswerDelay(0ms);
        const auto second = bed->start();
        QVERIFY(second && bed->begin());
        const QString secondFolder = bed->manager->recordingService()->recordingFolderURL().toLocalFile();

        QTRY_VERIFY_WITH_TIMEOUT(holdsOnce(*bed->storedNote(*first), lastChunk), 20000);
        // B's own snapshots show; nothing of A's does.
        QTRY_VERIFY_WITH_TIMEOUT(!bed->session->transcriptionMessages().isEmpty(), 20000);
        for (const auto& result : bed->session->transcriptionMessages())
            QCOMPARE(result.recording, secondFolder);
        for (const auto& result : bed->manager->transcriptions())
            QCOMPARE(result.recording, secondFolder);
        QCOMPARE(bed->finish(false), std::optional(true));
        // B's own last words, after its short wait, go to B.
        QTRY_VERIFY_WITH_TIMEOUT(holdsOnce(*bed->storedNote(*second), lastChunk), 20000);
        QVERIFY(holdsOnce(*bed->storedNote(*first), lastChunk));
    }

    // Meeting A stops while the model still has its last chunk and is resumed
    // at once: its words join the resumed meeting, once.
    void aMeetingResumedAtOnceKeepsItsLastWords() {
        bed = std::make_unique<SessionTestbed>(*audio, SessionTestbed::Options{.lateResultsLimit = 300ms});
        const auto id = recordASecond(3s);
        QVERIFY(id);
        QCOMPARE(bed->finish(false), std::optional(true));
        bed->setAnswerDelay(0ms);
        QCOMPARE(bed->resume(*bed->storedNote(*id)), id);
        QTRY_VERIFY_WITH_TIMEOUT(finalTexts(bed->session->structuredFinalTranscript()).contains("I said 0"), 20000);
        // The resumed recording's own chunk says the same words, later than this test looks.
        bed->setAnswerDelay(20s);
        QCOMPARE(bed->finish(false), std::optional(true));
        bed->store.notifier().waitForPendingWrites();
        const auto saved = bed->storedNote(*id);
        QVERIFY(saved);
        QVERIFY2(holdsOnce(*saved, lastChunk), qPrintable(saved->structuredTranscript));
    }

    // Generate notes, then quit 0.3 s later: the provider's answers that come
    // within the quit's limit are in the saved meeting, its title included;
    // later ones are given up.
    void aQuitKeepsTheNotesThatArriveInTime_data() {
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("kept");
        QTest::newRow("within the limit") << 5000 << true;
        QTest::newRow("later than the limit") << 600 << false;
    }
    void aQuitKeepsTheNotesThatArriveInTime() {
        QFETCH(int, limitMs);
        QFETCH(bool, kept);
        bed = std::make_unique<SessionTestbed>(*audio);
        bed->server.script("/v1/chat/completions", FakeOpenAIServer::held());
        const auto id = recordASecond(0ms);
        QVERIFY(id);
        auto& session = *bed->session;
        session.pauseRecording();
        session.finishMeeting(true);
        // The quit comes as the notes are asked for.
        QTRY_VERIFY_WITH_TIMEOUT(bed->server.requests().size() == 1, 10000);
        std::optional<bool> quit;
        session.finishBeforeQuit([&](bool saved) { quit = saved; }, std::chrono::milliseconds(limitMs));
        // The provider answers the notes after about a second, the title after two.
        QTimer::singleShot(1000, &bed->server, [&] {
            bed->server.answerHeld(FakeOpenAIServer::chatContent("## Decisions\nShip on Friday"));
        });
        QTimer::singleShot(2000, &bed->server,
                           [&] { bed->server.answerHeld(FakeOpenAIServer::chatContent("Friday launch")); });
        QTRY_VERIFY_WITH_TIMEOUT(quit, 20000);
        QCOMPARE(*quit, true);
        bed->store.notifier().waitForPendingWrites();
        const auto saved = bed->storedNote(*id);
        QVERIFY(saved);
        QCOMPARE(saved->formattedNotes, kept ? QStringLiteral("## Decisions\nShip on Friday") : QString());
        QCOMPARE(saved->title, kept ? QStringLiteral("Friday launch") : QStringLiteral("Untitled Meeting"));
    }

    void aQuitWithoutAMeetingEndsAtOnce() {
        bed = std::make_unique<SessionTestbed>(*audio);
        std::optional<bool> quit;
        bed->session->finishBeforeQuit([&](bool saved) { quit = saved; }, 5s);
        QCOMPARE(quit, std::optional(true));
    }
};

QTEST_MAIN(tst_MeetingSessionFinish)
#include "tst_MeetingSessionFinish.moc"
