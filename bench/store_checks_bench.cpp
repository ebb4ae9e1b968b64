// Times four moments that a user meets with a long history, on the built
// BrindleQuorum program driven as a user drives it: real key presses
// (xdotool) on a private X display with a window manager, the test services'
// sound server, the fast scripted speech model the tests use (it hears
// "Hello world." in any speech), an onboarded home whose store holds 0,
// 10,000 and 50,000 realistic notes (3,000-word transcripts, a few hundred
// words of AI notes and typed notes each):
//
//   record  Ctrl+R as soon as the window takes shortcuts -> both record
//           streams running, as the sound server lists them (pactl list
//           source-outputs, the program's microphone and system-sound streams);
//   quit    Ctrl+Q as soon as the window takes shortcuts -> the process gone;
//   saved   a meeting recorded a few seconds, a word typed into its notes,
//           Stop (Ctrl+S) -> the meeting's row in the file holds that word;
//   after   a short meeting, Stop, Ctrl+Q 3 s later -> the process gone.
//
// Each moment runs three times per size, each in a fresh copy of the store,
// and the median and the range are printed in seconds. The clock starts just
// before the key is sent, so the key tool's own few milliseconds are in the
// figures. Polling (the sound server, the file) adds up to ~20 ms.
//
// Stores are made once past the store, in one transaction each, with the
// store's own schema, and kept in "store_checks_cache" beside this program;
// each is then opened once by the store, as a first start would (its one-time
// repair pass done), so every timed start is an ordinary later start.
//
// Run inside scripts/with-test-services: "store_checks_bench [sizes...]
// [record|quit|saved|after...]", all of them when none is named.

#include "BenchNotes.h"

#include "BuiltProgram.h"
#include "DesktopCommands.h"

#include "app/MainWindow.h"
#include "store/IsoDate.h"
#include "store/SQLiteManager.h"
#include "support/AudioHarness.h"
#include "support/DesktopSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int runs = 3;
constexpr int waitMs = 60000;
const char* const momentNames[] = {"record", "quit", "saved", "after"};
enum Moment { record, quit, saved, after };

bool waitFor(const std::function<bool()>& condition, int timeoutMs = waitMs, int pollMs = 10) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(pollMs);
    }
    return true;
}

bool xdotool(const QStringList& arguments) {
    const auto finished = DesktopCommands::runToEnd(QStringLiteral("xdotool"), arguments);
    return finished.ok && finished.exitCode == 0;
}

// The menu bar, and with it the shortcuts, is in place once the window's
// minimum height has grown by the bar's height.
bool takesShortcuts(const QString& window) {
    static const QRegularExpression minimum(QStringLiteral("minimum size: (\\d+) by (\\d+)"));
    const auto hints = DesktopCommands::runToEnd(QStringLiteral("xprop"), {"-id", window, "WM_NORMAL_HINTS"});
    const auto match = minimum.match(hints.output);
    return match.hasMatch() && match.captured(2).toInt() > MainWindow::mainMinimumSize.height();
}

// The typed notes and duration of the meeting recorded since `since`, read
// from the file as another program reads it. The made-up notes reach into the
// future, so the meeting is told from them by its title ("Untitled Meeting",
// or none once stopped), read from the list's index with the times.
struct Meeting {
    QString userNotes;
    double seconds = 0;
};

std::optional<Meeting> meetingSince(const QString& path, const QDateTime& since) {
    sqlite3* db = nullptr;
    std::optional<Meeting> found;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        const QByteArray from = IsoDate::format(since.addSecs(-60)).toUtf8();
        const QByteArray to = IsoDate::format(since.addDays(1)).toUtf8();
        if (sqlite3_prepare_v2(db,
                               "SELECT user_notes, total_meeting_time FROM notes WHERE id = (SELECT id FROM notes "
                               "WHERE created_at BETWEEN ? AND ? AND title IN ('Untitled Meeting', '') LIMIT 1)",
                               -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_bind_text(statement, 1, from.constData(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_bind_text(statement, 2, to.constData(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            found = Meeting{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))),
                            sqlite3_column_double(statement, 1)};
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return found;
}

// The scripted speech models, made once into `folder`.
bool makeSpeechModels(const QString& folder) {
    const auto made = DesktopCommands::runToEnd(QStringLiteral("/usr/bin/python3"),
                                                {QStringLiteral(BQ_SPEECH_FIXTURE_SCRIPT), folder});
    return made.ok && made.exitCode == 0;
}

// The scripted Parakeet model where the program keeps its downloaded one.
bool installSpeechModel(const BuiltProgram& program, const QString& models) {
    const QDir model(
        QDir(program.homePath())
            .filePath(QStringLiteral(".local/share/BrindleQuorum/models/parakeet-tdt-0.6b-v3-int8")));
    if (!QDir().mkpath(model.path()))
        return false;
    const QDir fixture(models + QStringLiteral("/parakeet"));
    for (const QString& file : fixture.entryList(QDir::Files))
        if (!QFile::copy(fixture.filePath(file), model.filePath(file)))
            return false;
    QFile complete(model.filePath(QStringLiteral("download-complete")));
    return complete.open(QIODevice::WriteOnly);
}

// The store of `count` notes, made once and kept beside this program.
QString cachedStore(int count) {
    const QDir cache(QCoreApplication::applicationDirPath() + QStringLiteral("/store_checks_cache"));
    cache.mkpath(QStringLiteral("."));
    const QString path =
        cache.filePath(QStringLiteral("notes-%1-schema%2.sqlite").arg(count).arg(SQLiteManager::schemaVersion));
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    QElapsedTimer made;
    made.start();
    { SQLiteManager created(partial); }
    BenchNotes::TextGenerator text(20250601);
    BenchNotes::insert(partial, count, [&](int i) { return BenchNotes::meeting(text, i, 3000, 250, 40); });
    // As the first start after these notes would leave it.
    {
        SQLiteManager opened(partial);
        opened.repairShiftedColumns();
    }
    QFile::rename(partial, path);
    std::printf("# made the store of %d notes in %.0f s (%.0f MB)\n", count, made.elapsed() / 1000.0,
                QFileInfo(path).size() / 1e6);
    std::fflush(stdout);
    return path;
}

std::optional<double> failed(const char* step) {
    std::fprintf(stderr, "#   failed: %s\n", step);
    return std::nullopt;
}

// One timed run of `moment` over a fresh copy of `store`; none when a step failed.
std::optional<double> timeOnce(Moment moment, const QString& store, const QString& models, AudioHarness& audio) {
    BuiltProgram app(BuiltProgram::onboarded());
    QDir().mkpath(QFileInfo(app.databasePath()).absolutePath());
    if (!QFile::copy(store, app.databasePath()) || !installSpeechModel(app, models))
        return failed("copying the store and the speech model");
    const QDateTime started = QDateTime::currentDateTimeUtc();
    app.start();
    QString window;
    if (!waitFor([&] { return !(window = app.window()).isEmpty(); }))
        return failed("the window showing");
    if (!waitFor([&] { return takesShortcuts(window); }) || !xdotool({"windowactivate", "--sync", window}))
        return failed("the window taking shortcuts");
    QElapsedTimer clock;
    const auto press = [&](const char* keys) { return xdotool({"key", "--clearmodifiers", keys}); };
    const auto recording = [&] { return audio.recordStreamCount() >= 2; };
    const auto gone = [&] { return app.process().waitForFinished(waitMs); };
    const auto recorded = [&](double seconds) {
        return waitFor([&] { return meetingSince(app.databasePath(), started).value_or(Meeting{}).seconds >= seconds; },
                       waitMs, 50);
    };

    switch (moment) {
    case record:
        clock.start();
        if (!press("ctrl+r") || !waitFor(recording))
            return failed("both streams recording");
        return clock.elapsed() / 1000.0;
    case quit:
        clock.start();
        if (!press("ctrl+q") || !gone())
            return failed("the process ending");
        return clock.elapsed() / 1000.0;
    case saved: {
        if (!press("ctrl+r") || !waitFor(recording) || !recorded(2))
            return failed("two seconds recorded in the meeting's row");
        // The meeting opens with the typing in its notes.
        const QString word = QStringLiteral("marker%1").arg(QCoreApplication::applicationPid());
        if (!xdotool({"type", "--delay", "0", word}))
            return failed("typing");
        const auto holdsWord = [&] {
            return meetingSince(app.databasePath(), started).value_or(Meeting{}).userNotes.contains(word);
        };
        if (holdsWord())
            return failed("a checkpoint carried the typed word before Stop");
        clock.start();
        if (!press("ctrl+s") || !waitFor(holdsWord, waitMs, 20))
            return failed("the typed word stored");
        return clock.elapsed() / 1000.0;
    }
    case after:
        if (!press("ctrl+r") || !waitFor(recording) || !recorded(1) || !press("ctrl+s"))
            return failed("a second recorded in the meeting's row");
        QThread::msleep(3000);
        clock.start();
        if (!press("ctrl+q") || !gone())
            return failed("the process ending");
        return clock.elapsed() / 1000.0;
    }
    return std::nullopt;
}

QString figure(std::vector<double> values) {
    if (values.empty())
        return QStringLiteral("failed");
    std::sort(values.begin(), values.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(values[values.size() / 2], 0, 'f', 2)
        .arg(values.front(), 0, 'f', 2)
        .arg(values.back(), 0, 'f', 2);
}

// Every moment at every size, printed as a table.
void timeAll(const QString& models, AudioHarness& audio) {
    std::vector<int> sizes;
    std::vector<Moment> moments;
    for (const auto& argument : QCoreApplication::arguments().mid(1)) {
        if (const int size = argument.toInt(); size > 0 || argument == QLatin1String("0"))
            sizes.push_back(size);
        for (const Moment moment : {record, quit, saved, after})
            if (argument == QLatin1String(momentNames[moment]))
                moments.push_back(moment);
    }
    if (sizes.empty())
        sizes = {0, 10000, 50000};
    if (moments.empty())
        moments = {record, quit, saved, after};
    std::printf("# seconds, median of %d (fastest-slowest)\n%-8s", runs, "notes");
    for (const Moment moment : moments)
        std::printf(" %-20s", momentNames[moment]);
    std::printf("\n");
    for (const int size : sizes) {
        const QString store = cachedStore(size);
        std::printf("%-8d", size);
        for (const Moment moment : moments) {
            std::vector<double> times;
            // A run that failed (a checkpoint that carried the typed word, say) is tried again.
            for (int attempt = 0; int(times.size()) < runs && attempt < runs * 2; ++attempt)
                if (const auto time = timeOnce(moment, store, models, audio)) {
                    times.push_back(*time);
                    std::fprintf(stderr, "#   %d notes, %s: %.3f s\n", size, momentNames[moment], *time);
                }
            std::printf(" %-20s", qPrintable(figure(times)));
            std::fflush(stdout);
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    // A screen with room for the window's own sizes, as a desktop has.
    DesktopSession desktop(DesktopSession::display, QSize(1920, 1200));
    QCoreApplication application(argc, argv);
    AudioHarness audio;
    const QTemporaryDir models;
    if (!desktop.failure().isEmpty() || !audio.isReady() || !makeSpeechModels(models.path())) {
        std::fprintf(stderr, "No desktop, sound server or speech model: %s\n", qPrintable(desktop.failure()));
        return 1;
    }
    timeAll(models.path(), audio);
    return 0;
}
