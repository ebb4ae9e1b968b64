// Fills a notes file with realistic notes (3,000-word transcripts and a few KB
// of notes each) and launches the store over it several times, each time as
// the application does (SQLiteManager, DatabaseManager, DatabaseNotifier), and
// prints per launch, in ms from its start: the list published, and the first
// meeting opened after it (the note read whole), which waits for whatever
// start-up work the store's queue runs before it. The first launch is the
// first over the file. Sizes can be given as arguments
// ("first_open_bench 10000"); 1,000, 10,000 and 50,000 notes by default.

#include "BenchNotes.h"

#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/SQLiteManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int transcriptWords = 3000;
constexpr int launches = 4;

void runUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void measure(int notes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.sqlite"));
    BenchNotes::TextGenerator text(20250105);
    QElapsedTimer timer;
    timer.start();
    { SQLiteManager create(path); }
    BenchNotes::insert(path, notes,
                       [&text](int i) { return BenchNotes::meeting(text, i, transcriptWords, 300, 400); });
    std::printf("%d notes: file of %.0f MB made in %.1f s\n", notes, QFileInfo(path).size() / 1e6,
                timer.elapsed() / 1000.0);
    std::fflush(stdout);
    UserDefaults defaults(SettingsFileWriter::shared(), dir.filePath(QStringLiteral("defaults.json")));
    std::vector<double> opened;
    for (int launch = 1; launch <= launches; ++launch) {
        timer.restart();
        SQLiteManager sqlite(path);
        DatabaseManager manager(sqlite, defaults);
        DatabaseNotifier notifier(manager);
        runUntil([&] { return notifier.hasLoadedData.value() || notifier.error().has_value(); });
        const double listedMs = timer.nsecsElapsed() / 1e6;
        if (notifier.notes().isEmpty()) {
            std::printf("  launch %d: no notes listed\n", launch);
            continue;
        }
        QObject context;
        bool read = false;
        manager.getNote(notifier.notes().first().id, &context,
                        [&read](Result<std::optional<Note>>) { read = true; });
        runUntil([&read] { return read; });
        const double openedMs = timer.nsecsElapsed() / 1e6;
        std::printf("  launch %d: list published %6.0f ms, first meeting opened %6.0f ms\n", launch, listedMs,
                    openedMs);
        std::fflush(stdout);
        if (launch > 1)
            opened.push_back(openedMs);
    }
    if (!opened.empty())
        std::printf("  median of the later launches at %d notes: first meeting opened %.0f ms\n", notes,
                    BenchNotes::percentile(opened, 0.5));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000, 50000};
    for (const int notes : sizes)
        measure(notes);
    return 0;
}
