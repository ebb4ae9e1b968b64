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
        TestStore store;
        store.openWithNotifier();
        const Note note = StoreFixtures::makeNote(QStringLiteral("Budget"));
        QVERIFY(StoreFixtures::saveAndWait(store.notifier(), note).ok());
        LateTranscriptWriter writer(store.notifier());
        writer.follow(note.id, {recording});
        QVERIFY(writer.isFollowingRecording(recording));
        if (!noteKept)
            QVERIFY(StoreFixtures::deleteAndWait(store.notifier(), {note.id}).ok());

        writer.resultArrived(said(QStringLiteral("Ship on Friday"), 0));
        std::optional<QString> whenStored;
        writer.afterStored(recording, [&] {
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
};

QTEST_GUILESS_MAIN(tst_LateTranscriptWriter)
#include "tst_LateTranscriptWriter.moc"
