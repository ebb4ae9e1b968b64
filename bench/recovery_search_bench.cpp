// Times the search every start makes of the recording folders for chunks an
// earlier run left untranscribed (off the main thread, but it holds a core and
// the disk while the window comes up), over histories of 1,000 to 5,000
// finished recordings of 30 chunks each, every chunk answered:
//
//   unmarked  ledgers without the marker an answered folder gets (those of an
//             earlier build): every ledger is read;
//   marked    the same folders once marked: one look at each marker.
//
// The page cache is warm for both (each search runs three times and the
// median is printed), so the figures are the reads and the parsing, not the
// disk.
//
// Then the store's part of finding the meetings of folders that name their
// note (those of a resumed meeting's older recordings): in a notes file of
// 5,000 meetings with transcripts of 4,000 words, 10 to 1,000 named notes
// looked up by one query, and, for comparison, read one note at a time.
//
// Run as "recovery_search_bench [sizes...]".

#include "BenchNotes.h"

#include "session/TranscriptRecovery.h"
#include "store/SQLiteManager.h"
#include "transcription/ChunkLedger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Folders whose ledgers hold 30 answered chunks, as a 5-minute meeting leaves
// them: the first made by the ledger, the others copies of it.
QStringList makeHistory(const QString& root, int size) {
    const QDir rootDir(root);
    const QString first = rootDir.filePath(QStringLiteral("Recording_0"));
    rootDir.mkpath(first);
    {
        const QDateTime start = QDateTime::currentDateTimeUtc();
        const QDir dir(first);
        ChunkLedger ledger;
        ledger.belongsTo(first, QUuid::createUuid());
        for (int chunk = 0; chunk < 30; ++chunk) {
            const AudioChunk audio{QUrl::fromLocalFile(dir.filePath(QStringLiteral("system_audio_%1.wav").arg(chunk))),
                                   QUrl::fromLocalFile(dir.filePath(QStringLiteral("mic_audio_%1.wav").arg(chunk))),
                                   start.addSecs(10 * chunk), start.addSecs(10 * chunk + 10), false, false};
            ledger.handed(first, audio, chunk);
            ledger.settled(first, chunk, true);
        }
    }
    QStringList folders{first};
    for (int made = 1; made < size; ++made) {
        const QString folder = rootDir.filePath(QStringLiteral("Recording_%1").arg(made));
        rootDir.mkpath(folder);
        QFile::copy(QDir(first).filePath(ChunkLedger::fileName), QDir(folder).filePath(ChunkLedger::fileName));
        folders.append(folder);
    }
    return folders;
}

void removeMarkers(const QStringList& folders) {
    for (const QString& folder : folders)
        QFile::remove(QDir(folder).filePath(ChunkLedger::completeMarkerName));
}

template <class Work>
double medianMs(const Work& work) {
    std::vector<double> times;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[1];
}

double medianSearchMs(const QString& root) {
    return medianMs([&root] {
        if (!TranscriptRecovery::search(root).unanswered.isEmpty())
            std::fprintf(stderr, "unexpected unanswered folders\n");
    });
}

void lookUpNamedNotes() {
    constexpr int meetings = 5000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.sqlite"));
    { SQLiteManager create(path); }
    BenchNotes::TextGenerator text(11);
    QList<QUuid> ids;
    BenchNotes::insert(path, meetings, [&](int index) {
        const Note note = BenchNotes::meeting(text, index, 4000, 300, 100);
        ids.append(note.id);
        return note;
    });
    SQLiteManager store(path);
    std::printf("\n%8s %14s %12s\n", "named", "one by one ms", "one query ms");
    for (const int count : {10, 100, 1000}) {
        QList<QUuid> named;
        for (int index = 0; index < count; ++index)
            named.append(ids.at(index * (meetings / count)));
        const double oneByOne = medianMs([&] {
            for (const QUuid& id : named)
                if (!store.getNote(id))
                    std::fprintf(stderr, "a note could not be read\n");
        });
        const double oneQuery = medianMs([&] {
            const auto held = store.notesHeld(named);
            if (!held || held.value().size() != count)
                std::fprintf(stderr, "the named notes were not all found\n");
        });
        std::printf("%8d %14.1f %12.1f\n", count, oneByOne, oneQuery);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (const QString& argument : app.arguments().mid(1))
        sizes.append(argument.toInt());
    if (sizes.isEmpty())
        sizes = {1000, 5000};
    std::printf("%8s %14s %12s\n", "folders", "unmarked ms", "marked ms");
    for (int size : sizes) {
        QTemporaryDir root;
        const QStringList folders = makeHistory(root.path(), size);
        removeMarkers(folders);
        const double unmarked = medianSearchMs(root.path());
        {
            ChunkLedger ledger;
            ledger.markComplete(folders);
        }
        const double marked = medianSearchMs(root.path());
        std::printf("%8d %14.1f %12.1f\n", size, unmarked, marked);
    }
    lookUpNamedNotes();
    return 0;
}
