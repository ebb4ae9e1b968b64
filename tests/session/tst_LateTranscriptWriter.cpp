#include "store/StoreFixtures.h"
#include "store/TestStore.h"

#include "session/LateTranscriptWriter.h"

#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "transcription/TranscriptionResult.h"

#include <QTest>

namespace {

const QString recording = QStringLiteral("/Recording_1");

TranscriptionResult said(const QString& text, qint64 chunk) {
    return {text, QDateTime::currentDateTimeUtc(), false, chunk, QStringLiteral("mic"), false, recording};
}

// A notes file with the meeting "Budget" saved, and a writer following its recording.
struct Followed {
    Followed() {
        store.openWithNotifier();
        saved = StoreFixtures::saveAndWait(store.notifier(), note).ok();
        writer = std::make_unique<LateTranscriptWriter>(store.notifier());
        writer->follow(note.id, {recording});
    }

    TestStore store;
    const Note note = StoreFixtures::makeNote(QStringLiteral("Budget"));
    bool saved = false;
    std::unique_ptr<LateTranscriptWriter> writer;
};

} // namespace

// A saved meeting's late words reach its row before their chunk is told
// stored, so a crash in between never marks a chunk done without its words.
class tst_LateTranscriptWriter : public QObject {
    Q_OBJECT
private slots:
    void aChunkIsStoredOnlyOnceItsWordsAreInTheFile_data() {
        QTest::addColumn<bool>("noteKept");
        QTest::newRow("the note is there") << true;
        QTest::newRow("the note was deleted") << false;
    }
    void aChunkIsStoredOnlyOnceItsWordsAreInTheFile() {
        QFETCH(bool, noteKept);
        Followed followed;
        QVERIFY(followed.saved);
        auto& [store, note, saved, writer] = followed;
        QVERIFY(writer->isFollowingRecording(recording));
        if (!noteKept)
            QVERIFY(StoreFixtures::deleteAndWait(store.notifier(), {note.id}).ok());

        writer->resultArrived(said(QStringLiteral("Ship on Friday"), 0));
        std::optional<QString> whenStored;
        writer->afterStored(recording, [&] {
            // Read from the file as the store's queue has it at this moment.
            whenStored = QString();
            const auto notes = store.manager().loadNotes();
            for (const Note& stored : notes.value())
                if (stored.id == note.id)
                    whenStored = stored.structuredTranscript;
        });
        store.notifier().waitForPendingWrites();
        if (noteKept) {
            QTRY_VERIFY(whenStored.has_value());
            QVERIFY2(whenStored->contains(QLatin1String("Ship on Friday")), qPrintable(*whenStored));
        } else {
            // Left undone, so the next start transcribes the chunk again.
            QCoreApplication::processEvents();
            QVERIFY(!whenStored.has_value());
        }
    }

    // Once a recording is no longer followed and its writes are in, nothing of
    // it is kept; a waiter learns its words are stored all the same, however
    // it is asked for around the stop, and never before they are in the file.
    void aStoppedRecordingsWaiterIsAnsweredOnceItsWordsAreIn_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("answeredAtOnce");
        QTest::newRow("before the stop") << QStringLiteral("before the stop") << false;
        QTest::newRow("after the stop, the write on its way") << QStringLiteral("after the stop") << false;
        QTest::newRow("once the write is in") << QStringLiteral("once in") << true;
    }
    void aStoppedRecordingsWaiterIsAnsweredOnceItsWordsAreIn() {
        QFETCH(QString, asked);
        QFETCH(bool, answeredAtOnce);
        Followed followed;
        QVERIFY(followed.saved);
        auto& [store, note, saved, writer] = followed;
        writer->resultArrived(said(QStringLiteral("Ship on Friday"), 0));
        std::optional<QString> whenStored;
        const auto waiter = [&] {
            whenStored = store.manager().loadNotes().value().value(0).structuredTranscript;
        };

        if (asked == QLatin1String("before the stop"))
            writer->afterStored(recording, waiter);
        writer->stop(note.id);
        QVERIFY(!writer->isFollowingRecording(recording));
        if (asked == QLatin1String("once in"))
            store.notifier().waitForPendingWrites();
        if (asked != QLatin1String("before the stop"))
            writer->afterStored(recording, waiter);
        QCOMPARE(whenStored.has_value(), answeredAtOnce);
        store.notifier().waitForPendingWrites();
        QVERIFY(whenStored.has_value());
        QVERIFY2(whenStored->contains(QLatin1String("Ship on Friday")), qPrintable(*whenStored));
    }
};

QTEST_GUILESS_MAIN(tst_LateTranscriptWriter)
#include "tst_LateTranscriptWriter.moc"
