/*
 * Takes meetings through start, recording, pause, resume and finish, then reads the stored notes
 * back and compares them with what the testbed's transcription answered. One audio harness serves
 * the whole run, while a new testbed with its own session, store, server and clock is made for
 * each test. The answers are numbered by chunk and can carry a prefix, so the text itself tells
 * which meeting and chunk a result came from. Results arrive asynchronously, so the tests wait for
 * conditions with the event loop running, and the order of waiting, measuring and finishing
 * matters.
 */
#include "SessionTestbed.h"
#include "store/StoreFixtures.h"

#include "audio/RecordingService.h"
#include "session/MeetingClock.h"
#include "transcription/TranscriptionResult.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

// Keeps the order of the array. Text that is not a JSON array, such as "{}", gives an empty list,
// and an element without a text gives an empty string.
QStringList textsOf(const QString& structured) {
    QStringList texts;
    for (const auto& element : QJsonDocument::fromJson(structured.toUtf8()).array())
        texts.append(element.toObject().value("text").toString());
    return texts;
}

// Chunk 0's final sentences: the system audio's and the microphone's.
QStringList firstChunk(const QString& prefix) {
    return {prefix + QStringLiteral("Speaker said 0"), prefix + QStringLiteral("I said 0")};
}

// Compares the timestamps as strings, which matches time order only while they share one
// fixed-width format and zone. Equal neighbours pass, and so does an empty transcript. An element
// without a timestamp fails if it follows one that has it.
bool inTimeOrder(const QString& structured) {
    QString previous;
    for (const auto& element : QJsonDocument::fromJson(structured.toUtf8()).array()) {
        const QString timestamp = element.toObject().value("timestamp").toString();
        if (timestamp < previous)
            return false;
        previous = timestamp;
    }
    return true;
}

// Unfinished sentences are recognised by their wording alone, so a final sentence used in a test
// must not contain "is saying".
QStringList finalOnly(const QStringList& texts) {
    QStringList kept;
    for (const auto& text : texts)
        if (!text.contains("is saying"))
            kept.append(text);
    return kept;
}

} // namespace

// Meetings from start to saved note on the real recording manager, sound
// server and notes file.
class tst_MeetingSession : public QObject {
    Q_OBJECT
private:
    // Declared before the testbed, which is built on it, so that it is also destroyed after it.
    std::unique_ptr<AudioHarness> audio;
    std::unique_ptr<SessionTestbed> bed;

    // Waits until the session's transcript holds every one of `expected`.
    bool waitFor(const QStringList& expected) {
        return QTest::qWaitFor(
            [&] {
                // Read anew at each poll. A sentence must match a whole entry, so "Speaker said 0"
                // is not satisfied by "A: Speaker said 0".
                const auto shown = finalOnly(textsOf(bed->session->structuredFinalTranscript()));
                return std::all_of(expected.begin(), expected.end(),
                                   [&](const QString& sentence) { return shown.contains(sentence); });
            },
            20000);
    }

    // Records a meeting of one final chunk and saves it without notes; the chunk
    // the finish closes is answered after `lastChunkDelay`.
    std::optional<Note> recordOneChunk(const QString& prefix,
                                       std::chrono::milliseconds lastChunkDelay = {}) {
        // Set before the start so that the very first chunk already carries the prefix.
        bed->setSentencePrefix(prefix);
        const auto id = bed->start();
        // Stops at the first step that fails. Waiting for chunk 0 here means that the delay set
        // below can only hit later chunks.
        if (!id || !bed->begin() || !waitFor(firstChunk(prefix)))
            return std::nullopt;
        bed->setAnswerDelay(lastChunkDelay);
        // A finish that gives no result counts as not saved.
        const bool saved = bed->finish(false).value_or(false);
        // Taken back before the result is looked at, so the delay does not carry over to the next
        // meeting even when this one failed.
        bed->setAnswerDelay({});
        if (!saved)
            return std::nullopt;
        return bed->storedNote(*id);
    }

    // Asks the manager rather than the session, because a result of another meeting can have
    // arrived there while the session rightly leaves it out. The text must match exactly.
    bool managerHolds(const QString& text) const {
        const auto results = bed->manager->transcriptions();
        return std::any_of(results.begin(), results.end(),
                           [&](const TranscriptionResult& result) { return result.text == text; });
    }

private slots:
    void initTestCase() {
        audio = std::make_unique<AudioHarness>();
        // Qt Test runs none of the test functions when this one fails, so they need not check the
        // harness themselves.
        QVERIFY(audio->isReady());
    }
    void cleanupTestCase() { audio.reset(); }
    // The final save waits briefly for late results, except where that wait is tested.
    void init() {
        bed = std::make_unique<SessionTestbed>(*audio, SessionTestbed::Options{.lateResultsLimit = 250ms});
    }
    void cleanup() { bed.reset(); }

    void aMeetingWithAPauseEndsAsOneSavedNote() {
        bed->server.script("/v1/chat/completions",
                           FakeOpenAIServer::chatContent("## Notes\n- Launch on Friday"));
        // The notes request is still answered with the script above; the title request after it
        // gets this one.
        QObject::connect(&bed->server, &FakeOpenAIServer::requestReceived, &bed->server, [this] {
            bed->server.script("/v1/chat/completions", FakeOpenAIServer::chatContent("\"Launch planning\""));
        });
        auto& session = *bed->session;

        const auto id = bed->start();
        QVERIFY(id);
        const auto fresh = bed->storedNote(*id);
        // The note exists as soon as the meeting is started, before any sound is recorded, with
        // empty JSON arrays in place of the transcript and the chat.
        QVERIFY(fresh);
        QCOMPARE(fresh->title, QStringLiteral("Untitled Meeting"));
        QCOMPARE(fresh->structuredTranscript, QStringLiteral("[]"));
        QCOMPARE(fresh->aiConversation, QStringLiteral("[]"));
        QCOMPARE(fresh->recordingPath, QString());
        QCOMPARE(fresh->totalMeetingTime, 0.0);
        QCOMPARE(session.activeMeetingNoteId(), id);

        QVERIFY(bed->begin());
        // The session's time since the end of the start, skipped time included.
        const QDateTime origin = bed->clock.now();
        // Measured on the testbed's clock, so the time skipped with advance counts as if it had
        // passed.
        const auto elapsed = [&] { return origin.msecsTo(bed->clock.now()); };
        QCOMPARE(bed->postedCount("MeetingStatusChanged"), 1);
        QCOMPARE(bed->posted.last().userInfo.value("isActive"), QVariant(true));
        QVERIFY(session.isRecording());
        QVERIFY(!session.isStartingMeeting());
        // Typed while the recording runs. It must reach both the stored note and the prompt.
        session.userNotes = QStringLiteral("Decide the launch date");
        QVERIFY(waitFor(firstChunk({})));

        session.pauseRecording();
        const qint64 pausedAt = elapsed();
        // Pausing finishes asynchronously, so the time text is only taken as frozen once the
        // session reports the pause.
        QTRY_VERIFY(session.isPaused());
        const QString frozen = session.recordingTimeString();
        // More than two seconds, so a clock that kept running would show a different text at the
        // next update.
        bed->clock.advance(2200ms);
        session.updateRecordingTime(); // a second's tick while paused
        QCOMPARE(session.recordingTimeString(), frozen);
        QVERIFY(waitFor({"Speaker said 1"})); // the pause turned the running chunk into a final one

        // Resuming moves the start time forward by the length of the pause. The change is
        // therefore the sign that the resume has gone through, and the old value has to be kept
        // beforehand.
        const QDateTime startBeforeResume = session.recordingStartTime();
        session.resumeRecording();
        QTRY_VERIFY(session.recordingStartTime() != startBeforeResume); // the pause is taken out
        const qint64 resumedAt = elapsed();
        bed->clock.advance(1500ms);
        // Taken before finishing, because the time spent on late results, notes and title is not
        // recorded time.
        const qint64 finishedAt = elapsed();
        const auto finished = bed->finish(true);
        QCOMPARE(finished, std::optional(true));
        QCOMPARE(bed->postedCount("MeetingStatusChanged"), 2);
        // Another notification may follow the status change, so the flag is read only when the
        // status change is the last one posted.
        QCOMPARE(bed->posted.last().name == "MeetingStatusChanged"
                     ? bed->posted.last().userInfo.value("isActive")
                     : QVariant(false),
                 QVariant(false));
        QVERIFY(!session.activeMeetingNoteId());

        // Notes, title and transcript all went into the note made at the start.
        QCOMPARE(bed->storedNotes().size(), 1);
        const auto saved = bed->storedNote(*id);
        QVERIFY(saved);
        QCOMPARE(saved->title, QStringLiteral("Launch planning"));
        QCOMPARE(saved->formattedNotes, QStringLiteral("## Notes\n- Launch on Friday"));
        QCOMPARE(saved->userNotes, QStringLiteral("Decide the launch date"));
        QCOMPARE(saved->aiConversation, QStringLiteral("[]"));
        QCOMPARE(saved->createdAt, fresh->createdAt);

        // Plain and structured transcript: every final sentence once, in order.
        QCOMPARE(saved->rawTranscript, session.finalTranscript());
        const QStringList structured = textsOf(saved->structuredTranscript);
        const QStringList first = firstChunk({});
        // Guards the iterator arithmetic below, and requires more than the two sentences of chunk
        // 0.
        QVERIFY(structured.size() > 2);
        // Compared as sets because the two sources of chunk 0 may come in either order.
        QCOMPARE(QSet<QString>(structured.begin(), structured.begin() + 2),
                 QSet<QString>(first.begin(), first.end()));
        QVERIFY(structured.contains("Speaker said 1"));
        QVERIFY(inTimeOrder(saved->structuredTranscript));
        for (const auto& sentence : structured)
            QCOMPARE(saved->rawTranscript.count(sentence), 1);
        // The role tags belong to the prompt and must not reach the stored text.
        QVERIFY(!saved->rawTranscript.contains("<user>"));

        // Duration: the recorded time, without the pause.
        const double active = (pausedAt + (finishedAt - resumedAt)) / 1000.0;
        // With a pause at 3.0 s, a resume at 5.3 s and the finish at 6.8 s, active is 3.0 + 1.5 =
        // 4.5, so 4.0 to 5.0 is accepted. Counting the pause of at least 2.2 s would land outside.
        // The half second covers the time pausing and resuming take themselves.
        QVERIFY2(saved->totalMeetingTime > active - 0.5 && saved->totalMeetingTime < active + 0.5,
                 qPrintable(QString::number(saved->totalMeetingTime) + " vs " + QString::number(active)));
        QCOMPARE(session.recordingTimeString(), MeetingClock::text(saved->totalMeetingTime));

        // The recording folder with its chunks.
        const QFileInfo folder(saved->recordingPath);
        QVERIFY(folder.isDir());
        QVERIFY(folder.fileName().startsWith("Recording_"));
        QVERIFY(QFileInfo::exists(folder.filePath() + "/system_audio_0.wav"));

        // The notes prompt carried the role-tagged transcript and the user's notes.
        QCOMPARE(bed->server.requests().size(), 2);
        // The first request is the one for the notes; the second asks for the title.
        const QString prompt = bed->server.requests()
                                   .first()
                                   .json()
                                   .value("messages")
                                   .toArray()
                                   .first()
                                   .toObject()
                                   .value("content")
                                   .toString();
        QVERIFY(prompt.contains("<system>Speaker said 0</system>\n\n"));
        QVERIFY(prompt.contains("<user>I said 0</user>\n\n"));
        QVERIFY(prompt.contains("Decide the launch date"));
        QCOMPARE(session.generationProgress(), QString());
        QVERIFY(!session.isGeneratingAISummary());
    }

    void onlyAnUntitledMeetingGetsAGeneratedTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("untitled") << "Untitled Meeting"
                                  << "Generated";
        QTest::newRow("blank") << "  \n"
                               << "Generated";
        QTest::newRow("lower case") << "untitled meeting"
                                    << "untitled meeting";
        QTest::newRow("own title") << "Board review"
                                   << "Board review";
    }
    void onlyAnUntitledMeetingGetsAGeneratedTitle() {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        // One script serves both requests, so the notes read "Generated" too and only the title
        // tells the rows apart.
        bed->server.script("/v1/chat/completions", FakeOpenAIServer::chatContent("Generated"));
        const auto id = bed->start();
        QVERIFY(bed->begin());
        // Set while the meeting runs, so what counts is the title at the finish and not the one
        // the note was created with.
        bed->session->meetingTitle = title;
        QCOMPARE(bed->finish(true), std::optional(true));
        QCOMPARE(bed->storedNote(*id)->title, expected);
        // A kept title must not even be asked for, which leaves the notes request alone.
        QCOMPARE(bed->server.requests().size(), expected == "Generated" ? 2 : 1);
    }

    void aProviderErrorIsSavedAsTheAINotes() {
        bed->server.script("/v1/chat/completions",
                           FakeOpenAIServer::json(R"({"error":{"message":"model not loaded"}})", 500));
        const auto id = bed->start();
        QVERIFY(bed->begin());
        // A failed summary does not fail the finish: the meeting is saved with the error text as
        // its notes and keeps its default title.
        QCOMPARE(bed->finish(true), std::optional(true));
        const auto saved = bed->storedNote(*id);
        QVERIFY(saved->formattedNotes.startsWith("Error: Could not generate AI summary. "));
        QVERIFY(saved->formattedNotes.contains("model not loaded"));
        QCOMPARE(saved->title, QStringLiteral("Untitled Meeting"));
    }

    void lateResultsAreWaitedFor_data() {
        QTest::addColumn<int>("delay");
        // Well inside the limit: the chunk's hand-over after the stop takes its own time.
        QTest::newRow("half a second after the stop") << 500;
        // Past the wait's old 2 s: a model on a full chunk may need that long.
        QTest::newRow("3 s after the stop") << 3000;
    }
    void lateResultsAreWaitedFor() {
        QFETCH(int, delay);
        // Drops the short limit from init in favour of the default one. The session has to be made
        // again to take up the changed options.
        bed->options = {};
        bed->makeSession();
        // However slowly the machine runs, the meeting stops inside its first chunk.
        bed->defaults.set(RecordingManager::chunkDurationSecondsKey, 60);
        // Set before the start, so each answer is late, including the one for the chunk that the
        // finish closes.
        bed->setAnswerDelay(std::chrono::milliseconds(delay));
        const auto id = bed->start();
        QVERIFY(bed->begin());
        // A second or more recorded, as the clock shows it.
        QTRY_VERIFY(bed->session->recordingTimeString() != QStringLiteral("00:00"));
        QCOMPARE(bed->finish(false), std::optional(true));
        const QString saved = bed->storedNote(*id)->rawTranscript;
        // Both sentences were answered only after the stop, so finding them in the saved text
        // shows that the finish waited.
        QVERIFY2(saved.contains("Speaker said 0") && saved.contains("I said 0") && !saved.contains("\n\n"),
                 qPrintable(saved)); // space-joined
    }

    void aResumedMeetingContinuesItsOwnNote_data() {
        QTest::addColumn<bool>("otherAnswersLate");
        QTest::newRow("other meeting fully transcribed") << false;
        // Its finish stops waiting before the answer, which comes once A runs again.
        QTest::newRow("other meeting's last chunk answers after the resume") << true;
    }
    // Runs meeting A, then B, then resumes A with new sentences marked C. The prefixes show
    // whether results cross from one note into another while the manager still holds those of B.
    void aResumedMeetingContinuesItsOwnNote() {
        QFETCH(bool, otherAnswersLate);
        const auto first = recordOneChunk("A: ");
        QVERIFY(first);
        QVERIFY(QFileInfo(first->recordingPath).isDir());
        // A chat about the meeting, stored with it.
        std::optional<Result<void>> stored;
        bed->store.manager().updateAIConversation(first->id,
                                                  R"([{"id":"x","text":"Hi","isFromUser":true,)"
                                                  R"("timestamp":"2025-01-05T14:03:00Z"}])",
                                                  &bed->server, [&](Result<void> r) { stored = r; });
        QTRY_VERIFY(stored && stored->ok());
        // Read again after the chat was stored, so that the resume starts from a note that
        // includes it.
        const auto original = *bed->storedNote(first->id);

        // Another meeting runs in between; the manager still holds its results.
        const auto other = recordOneChunk("B: ", otherAnswersLate ? 4000ms : 0ms);
        QVERIFY(other);
        // The session still points to B's folder at this moment, which gives the check after the
        // resume its meaning.
        QVERIFY(bed->session->currentRecordingURL);

        bed->setSentencePrefix("C: ");
        // The recorded time lies between what passed after the resume was
        // started and what passed before the finish was asked for.
        QElapsedTimer clock;
        // Started before the resume and read after the finish, so it gives the upper bound. The
        // second timer starts after the resume and is read before the finish, which gives the
        // lower one.
        clock.start();
        QCOMPARE(bed->resume(original), std::optional(original.id));
        QElapsedTimer running;
        running.start();
        QCOMPARE(bed->postedCount("PreparingToResumeMeeting"), 1);
        QVERIFY(!bed->session->currentRecordingURL); // not the other meeting's folder
        // The restored live transcript is the stored one, in its plain form.
        QTRY_VERIFY(bed->session->finalTranscript().contains("A: Speaker said 0\n\n"));
        QVERIFY(bed->session->finalTranscript().contains("A: I said 0"));
        QVERIFY(!bed->session->finalTranscript().contains("<user>"));
        // The resume must bring back the entries of A unchanged and in order, before anything new
        // is added.
        QCOMPARE(textsOf(bed->session->structuredFinalTranscript()), textsOf(original.structuredTranscript));

        QTRY_VERIFY_WITH_TIMEOUT(bed->session->finalTranscript().contains("C: Speaker said"), 20000);
        // The check below would prove nothing while B's late answer is still on its way, so the
        // test first waits until the manager has it.
        if (otherAnswersLate)
            QTRY_VERIFY_WITH_TIMEOUT(managerHolds("B: Speaker said 1"), 20000);
        QVERIFY(!bed->session->finalTranscript().contains("B: "));
        const double ranAtLeast = running.elapsed() / 1000.0;
        QCOMPARE(bed->finish(false), std::optional(true));
        const double recorded = clock.elapsed() / 1000.0;

        const auto saved = bed->storedNote(original.id);
        QVERIFY(saved);
        // The resumed meeting is saved into its own note, so no third one appears.
        QCOMPARE(bed->storedNotes().size(), 2);
        QCOMPARE(saved->createdAt, original.createdAt);
        QCOMPARE(saved->aiConversation, original.aiConversation);
        // The resumed part is recorded into a folder of its own, and the note then points to that
        // one.
        QVERIFY(saved->recordingPath != original.recordingPath);
        QVERIFY(saved->recordingPath != other->recordingPath);
        QVERIFY(QFileInfo(saved->recordingPath).isDir());
        // The new time is added to the stored time. With 6.0 s stored, 4.0 s on the inner timer
        // and 5.2 s on the outer one, the total must lie between 9.95 and 11.7 s.
        QVERIFY(saved->totalMeetingTime > original.totalMeetingTime + ranAtLeast - 0.05);
        QVERIFY(saved->totalMeetingTime < original.totalMeetingTime + recorded + 0.5);
        const QStringList texts = finalOnly(textsOf(saved->structuredTranscript));
        QVERIFY(texts.contains("A: Speaker said 0") && texts.contains("A: I said 0"));
        // The stored results once, then the new ones; nothing of the other meeting.
        qsizetype lastStored = -1;
        // The size stands for "no new sentence found", just as -1 above stands for "no stored
        // one".
        qsizetype firstNew = texts.size();
        // For A, A, C, C this ends with lastStored 1 and firstNew 2, which passes. An A after a C
        // would push lastStored past firstNew, and a list without a C would leave firstNew at 4,
        // the size; both fail the check after the loop.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QVERIFY2(!texts[i].startsWith("B: "), qPrintable(texts[i]));
            QCOMPARE(texts.count(texts[i]), 1);
            if (texts[i].startsWith("A: "))
                lastStored = i;
            else if (firstNew == texts.size())
                firstNew = i;
        }
        QVERIFY(lastStored < firstNew && firstNew < texts.size());
        QVERIFY(!saved->rawTranscript.contains("B: "));
        QCOMPARE(saved->rawTranscript.count("A: Speaker said 0"), 1);
        // The restored text comes before the new one in the plain transcript as well.
        QVERIFY(saved->rawTranscript.startsWith("A: "));
        // The other meeting's last words, later than its save, went into its own note.
        if (otherAnswersLate)
            QTRY_VERIFY_WITH_TIMEOUT(bed->storedNote(other->id)->rawTranscript.contains("B: Speaker said 1"), 20000);
    }

    void resumingWithoutAReportedFolderKeepsTheStoredPath() {
        Note note;
        note.title = QStringLiteral("Stored");
        note.rawTranscript = QStringLiteral("Old words");
        note.structuredTranscript = QStringLiteral("{}"); // as migrated rows hold it
        note.recordingPath = QStringLiteral("/recordings/Recording_old");
        note.totalMeetingTime = 42;
        QVERIFY(StoreFixtures::saveAndWait(bed->store.notifier(), note));
        // Stands for a folder left over from an earlier meeting, which must not end up in the
        // resumed note.
        bed->session->currentRecordingURL = QUrl::fromLocalFile("/recordings/Recording_of_another_meeting");

        bed->session->prepareResume(note);
        // Set by hand because no recording is started here, and so no new folder is ever reported.
        bed->session->activeMeetingNoteId = note.id;
        // The stored value is an object and not an array, so there are no messages to restore and
        // the plain text is all the note has.
        QVERIFY(bed->session->transcriptionMessages().isEmpty());
        // Nothing is recording, so the save goes ahead; await turns its callback into a value that
        // can be compared.
        QCOMPARE(bed->await<bool>([&](auto done) { bed->session->saveIfIdle(done); }), std::optional(true));
        const auto saved = bed->storedNote(note.id);
        // A session without a folder, new words or recorded time must leave the stored path,
        // transcript and 42 seconds as they were, not overwrite them with empty values.
        QCOMPARE(saved->recordingPath, QStringLiteral("/recordings/Recording_old"));
        QCOMPARE(saved->rawTranscript, QStringLiteral("Old words"));
        QCOMPARE(saved->totalMeetingTime, 42.0);
        QCOMPARE(saved->title, QStringLiteral("Stored"));
    }
};

// Creates the full application object for the modules linked in, unlike the variant without a GUI.
QTEST_MAIN(tst_MeetingSession)
#include "tst_MeetingSession.moc"
