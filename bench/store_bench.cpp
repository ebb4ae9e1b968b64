// Builds 10,000 notes with transcripts of about 6,000 words in a temporary
// file and prints how long the store takes to open, load, search and write,
// how long a save holds the main thread and how much memory it takes.

#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/SQLiteManager.h"

#include "BenchNotes.h"
#include "ProcessUsage.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int noteCount = 10000;
constexpr int transcriptWords = 6000;

using BenchNotes::percentile;
using BenchNotes::TextGenerator;

Note makeNote(TextGenerator& text, int index) { return BenchNotes::meeting(text, index, transcriptWords, 150, 40); }

// A figure of /proc/self/status ("VmRSS", "VmHWM"), in megabytes.
double statusMegabytes(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const auto& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Hands freed heap back to the system and lets VmHWM count again from the
// resident size left, so the peak of one step shows above what is really in use.
void resetPeakMemory() {
    malloc_trim(0);
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs the event loop until `done` holds.
void runUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const auto path = dir.filePath("notes.sqlite");
    TextGenerator text(20240501);

    QElapsedTimer timer;
    timer.start();
    { SQLiteManager create(path); }
    BenchNotes::insert(path, noteCount, [&text](int i) { return makeNote(text, i); });
    std::printf("setup: %d notes of about %d words written in %.1f s (file %.0f MB)\n", noteCount, transcriptWords,
                timer.elapsed() / 1000.0, QFileInfo(path).size() / 1e6);

    UserDefaults defaults(SettingsFileWriter::shared(), dir.filePath("defaults.json"));
    timer.restart();
    SQLiteManager sqlite(path);
    DatabaseManager manager(sqlite, defaults);
    const double openMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const auto loaded = manager.loadNotes();
    const double loadMs = timer.nsecsElapsed() / 1e6;
    std::printf("open with start-up pass and first load: %.0f ms\n", openMs);
    std::printf("load all notes (%lld): %.0f ms\n", loaded ? qlonglong(loaded.value().size()) : -1LL, loadMs);

    // The published list, as the meetings list sees it.
    timer.restart();
    DatabaseNotifier notifier(manager);
    runUntil([&] { return notifier.hasLoadedData.value(); });
    std::printf("notifier's first load: %.0f ms; resident %.0f MB\n", timer.nsecsElapsed() / 1e6,
                statusMegabytes("VmRSS"));

    // Queries a user would type: words that single out a few meetings.
    const Note& phraseNote = loaded.value().at(123);
    const Note& fieldsNote = loaded.value().at(77);
    auto userWords = fieldsNote.userNotes.split(QRegularExpression("[ .]+"), Qt::SkipEmptyParts);
    std::sort(userWords.begin(), userWords.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QString queries[][2] = {
        {"plain word", text.word(2500)},
        {"field-prefixed word", "transcript:" + text.word(19000)},
        {"phrase", "ainotes:\"" + phraseNote.title.section(' ', 0, 1) + '"'},
        {"two prefixes", "title:" + fieldsNote.title.section(' ', 0, 0) + " mynotes:" + userWords.first()},
        // In most meetings' notes: every hit's note is still read.
        {"common word", text.word(5)},
    };
    const auto searchMs = [&](const QString& query) {
        timer.restart();
        notifier.search(query);
        runUntil([&] { return !notifier.isSearching.value(); });
        return timer.nsecsElapsed() / 1e6;
    };
    for (const auto& [label, query] : queries) {
        std::vector<double> times;
        for (int run = 0; run < 40; ++run)
            times.push_back(searchMs(query));
        qlonglong snippets = 0;
        for (const auto& result : notifier.searchResults.value())
            snippets += result.matchingSnippets.size();
        std::printf("search %-20s %-34s results %5lld snippets %5lld  p50 %7.1f ms  p95 %7.1f ms\n", qPrintable(label),
                    qPrintable(query.left(34)), qlonglong(notifier.searchResults.value().size()), snippets,
                    percentile(times, 0.5), percentile(times, 0.95));
    }

    // The transcript excerpts of the next rows, as the list asks for them when
    // scrolled there.
    searchMs(queries[1][1]);
    QList<QUuid> nextRows;
    for (const auto& result : notifier.searchResults.value()) {
        if (result.snippetsPending && nextRows.size() < DatabaseNotifier::snippetRowsAtOnce)
            nextRows.append(result.id);
    }
    const auto pendingLeft = [&] {
        return std::any_of(notifier.searchResults.value().begin(), notifier.searchResults.value().end(),
                           [&](const SearchResult& result) {
                               return result.snippetsPending && nextRows.contains(result.id);
                           });
    };
    timer.restart();
    notifier.loadSnippets(nextRows);
    runUntil([&] { return !pendingLeft(); });
    std::printf("transcript excerpts of the next %lld rows: %.1f ms\n", qlonglong(nextRows.size()),
                timer.nsecsElapsed() / 1e6);

    // Pasted text: how long its search takes, how long a save issued right
    // after it waits, and how long a newer search issued right after it takes.
    for (const int length : {100000, 1000000}) {
        const auto pasted = text.words(length / 6).left(length);
        const double aloneMs = searchMs(pasted);
        notifier.search(pasted);
        auto note = makeNote(text, noteCount + 100 + length % 7);
        timer.restart();
        notifier.saveNote(note, false);
        const double saveMs = timer.nsecsElapsed() / 1e6;
        runUntil([&] { return !notifier.isSearching.value(); });
        notifier.search(pasted);
        const double newerMs = searchMs(queries[0][1]);
        std::printf("pasted query of %7d characters: search %.0f ms; a save right after it %.0f ms; "
                    "a newer search right after it %.0f ms\n",
                    length, aloneMs, saveMs, newerMs);
        notifier.deleteNote(note.id);
        notifier.waitForPendingWrites();
    }

    // One save, update and delete through the notifier, as a meeting's end and
    // the list do them: the time the main thread is held, and the peak memory
    // above what was resident before.
    std::vector<double> saves, updates, deletes, written, peaks;
    for (int i = 0; i < 5; ++i) {
        auto note = makeNote(text, noteCount + i);
        resetPeakMemory();
        const double before = statusMegabytes("VmRSS");
        timer.restart();
        notifier.saveNote(note, true);
        saves.push_back(timer.nsecsElapsed() / 1e6);
        note.title += QStringLiteral(" renamed");
        note.rawTranscript += QStringLiteral(" closing words");
        timer.restart();
        notifier.updateNote(note);
        updates.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        notifier.waitForPendingWrites();
        written.push_back(timer.nsecsElapsed() / 1e6);
        peaks.push_back(statusMegabytes("VmHWM") - before);
        timer.restart();
        notifier.deleteNote(note.id);
        deletes.push_back(timer.nsecsElapsed() / 1e6);
        notifier.waitForPendingWrites();
    }
    std::printf(
        "main thread held by queuing one save (with reload) p50 %.1f ms max %.1f ms; update p50 %.1f ms; "
        "delete p50 %.1f ms; both written and published after p50 %.1f ms\n",
        percentile(saves, 0.5), percentile(saves, 1.0), percentile(updates, 0.5), percentile(deletes, 0.5),
        percentile(written, 0.5));
    std::printf("peak memory above resident during one save and update: p50 %.0f MB max %.0f MB\n",
                percentile(peaks, 0.5), percentile(peaks, 1.0));

    std::vector<double> writes;
    for (int i = 0; i < 30; ++i) {
        auto note = makeNote(text, noteCount + 200 + i);
        timer.restart();
        manager.saveNote(note);
        writes.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("database write alone (DatabaseManager::saveNote) p50 %.1f ms\n", percentile(writes, 0.5));
    std::printf("process peak memory %.0f MB\n", ProcessUsage::peakKilobytes() / 1024.0);
    return 0;
}
