// Starts the application (offscreen) over a fresh home whose store holds
// 1,000, 10,000 and 50,000 realistic notes (3,000-word transcripts and a few KB
// of notes each), several times, each in a new process, and prints from
// process start: the main window's first paint, the first paint of the
// meetings list with rows in it, the longest time the main thread did not
// answer during start-up (a probe thread posts to it every 2 ms) and after the
// window's first paint, the peak memory and the memory a second after the
// rows were painted. It also times the list's own share of the rows' arrival
// directly, once the rows are shown: rows made again from the listed notes,
// laid out and painted, as wall time and as the main thread's CPU time (on a
// loaded machine the longest stall is mostly waiting for a CPU, which the CPU
// time leaves out). Sizes can be given as arguments ("startup_bench 1000
// 10000").
//
// The check of the notes file for damage runs beside the start-up: each run
// also gives the time from process start to the check's end. The store is
// opened once before the runs, as a first start leaves it (its one-time
// repair pass done), but never checked: the first run checks the whole file,
// and the later runs, which find it as the first left it, need not read it
// again. The check's own CPU cannot be told apart from the start-up's in that
// process, so after the runs this program runs the check itself on one thread
// over the same file, as at a first start (without the record of the last
// passing check) and as at a later one, and gives its CPU and wall time.
//
// Each run is this program started again with "--run": that process runs the
// application's own start-up (AppMain::run, as BrindleQuorum's main does) and
// reports its figures on standard output.

#include "BenchNotes.h"
#include "ProcessUsage.h"

#include "app/AppMain.h"
#include "store/DamageCheck.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/Note.h"
#include "store/PassedCheckRecord.h"
#include "store/SQLiteManager.h"
#include "support/TemporaryHome.h"
#include "ui/meetings/MeetingRowsView.h"
#include "ui/meetings/MeetingsListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include <time.h>

namespace {

constexpr int transcriptWords = 3000;
constexpr int runs = 3;

// The monotonic clock, which the runs share with this process.
qint64 monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Made-up words of two to four syllables, drawn with a skew so some recur.
class Words {
public:
    explicit Words(unsigned seed) : m_random(seed) {
        const char* syllables[] = {"ta", "ko", "ri", "mun", "sel", "da", "vi", "pe", "lor", "ens", "qua", "bi"};
        for (const char* a : syllables)
            for (const char* b : syllables)
                m_vocabulary << QString::fromLatin1(a) + QString::fromLatin1(b);
    }
    QString text(int count) {
        std::geometric_distribution<int> pick(0.01);
        QString result;
        result.reserve(count * 6);
        for (int i = 0; i < count; ++i) {
            result += m_vocabulary.at(std::min<int>(pick(m_random), int(m_vocabulary.size()) - 1));
            result += (i % 12 == 11) ? QStringLiteral(". ") : QStringLiteral(" ");
        }
        return result;
    }

private:
    std::mt19937 m_random;
    QStringList m_vocabulary;
};

// The store of a home, made at the current schema by the store itself and
// filled past it in one transaction.
void fillStore(const QString& databasePath, int notes) {
    { SQLiteManager created(databasePath); }
    Words words(20250601);
    const QDateTime first(QDate(2023, 1, 2), QTime(9, 0), Qt::UTC);
    BenchNotes::insert(databasePath, notes, [&](int i) {
        Note note;
        note.title = words.text(3);
        note.rawTranscript = words.text(transcriptWords);
        note.formattedNotes = QStringLiteral("# Summary\n\n") + words.text(250);
        note.userNotes = words.text(40);
        note.totalMeetingTime = 1200 + i % 2400;
        note.createdAt = note.updatedAt = first.addSecs(qint64(i) * 7200);
        return note;
    });
}

// A home whose settings skip the onboarding, with `notes` meetings in its store.
void prepareHome(const QString& home, int notes) {
    const QDir root(home);
    root.mkpath(QStringLiteral(".config/BrindleQuorum"));
    root.mkpath(QStringLiteral("Documents/BrindleQuorum"));
    QFile settings(root.filePath(QStringLiteral(".config/BrindleQuorum/defaults.json")));
    if (settings.open(QIODevice::WriteOnly))
        settings.write(QJsonDocument(QJsonObject{{QStringLiteral("onboardingComplete"), true},
                                                 {QStringLiteral("transcriptionMethod"),
                                                  QStringLiteral("Parakeet (Local)")}})
                           .toJson());
    const QString store = root.filePath(QStringLiteral("Documents/BrindleQuorum/notes.sqlite"));
    fillStore(store, notes);
    SQLiteManager(store).repairShiftedColumns();
}

// Resident memory now, in kilobytes.
long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const auto& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

qint64 monotonicUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The calling thread's CPU time in microseconds.
qint64 threadCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// A thread that posts to the main thread every 2 ms and keeps the longest
// time a post waited there: over the whole start-up, which holds the
// window's making and first paint, and among the posts made after the
// window's first paint, when the window is to answer input.
class StallProbe {
public:
    StallProbe() {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const auto posted = monotonicUs();
                QMetaObject::invokeMethod(
                    qApp,
                    [this, posted] {
                        const auto waited = monotonicUs() - posted;
                        m_longestUs = std::max(m_longestUs, waited);
                        if (posted >= m_shownUs)
                            m_longestShownUs = std::max(m_longestShownUs, waited);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~StallProbe() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // From now on the window is shown and answers input.
    void markShown() { m_shownUs = monotonicUs(); }
    // Read on the main thread, where they are written.
    qint64 longestMs() const { return m_longestUs / 1000; }
    qint64 longestShownMs() const { return m_longestShownUs / 1000; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_shownUs{std::numeric_limits<qint64>::max()};
    qint64 m_longestUs = 0;
    qint64 m_longestShownUs = 0;
    std::thread m_thread;
};

// Notes the first paint of the main window and of the meetings list with rows
// in it, and the end of the check for damage, in the monotonic clock's
// milliseconds that the parent shares. A second after the rows, once the
// check has ended, it reports and ends the application; an empty store
// reports a second after the window's first paint and the check's end.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(bool expectRows) : m_expectRows(expectRows) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(watched);
        const auto now = monotonicMs();
        if (m_windowPainted < 0 && widget->window()->objectName() == QStringLiteral("BrindleQuorumMainWindow")) {
            m_windowPainted = now;
            // Once that first paint has ended.
            QMetaObject::invokeMethod(qApp, [this] { m_probe.markShown(); }, Qt::QueuedConnection);
            DatabaseManager::shared().checkAtStart(qApp, [this](const Result<std::optional<Error>>&) {
                m_checkEnded = monotonicMs();
                reportWhenDone();
            });
            if (!m_expectRows)
                settleInASecond();
        }
        const auto* list = qobject_cast<const QAbstractItemView*>(widget->parentWidget());
        if (m_expectRows && m_rowsPainted < 0 && list && list->objectName() == QStringLiteral("meetingsList") &&
            list->model() && list->model()->rowCount() > 0) {
            m_rowsPainted = now;
            settleInASecond();
        }
        return false;
    }

private:
    void settleInASecond() {
        QTimer::singleShot(1000, qApp, [this] {
            m_settled = true;
            reportWhenDone();
        });
    }

    void reportWhenDone() {
        if (m_settled && m_checkEnded >= 0)
            report();
    }

    void report() {
        m_probe.stop();
        const bool arrived = m_rowsPainted >= 0 && timeArrival();
        std::printf("%lld %lld %lld %ld %ld %lld %.1f %.1f %lld %lld\n", m_windowPainted, m_rowsPainted,
                    m_probe.longestMs(), ProcessUsage::peakKilobytes(), residentKilobytes(),
                    qlonglong(DatabaseNotifier::shared().notes().size()), arrived ? m_arrivalWallUs / 1000.0 : -1.0,
                    arrived ? m_arrivalCpuUs / 1000.0 : -1.0, m_probe.longestShownMs(), m_checkEnded);
        std::fflush(stdout);
        QApplication::exit(0);
    }

    // The rows' arrival as the list handles it: rows made from the listed
    // notes, laid out and painted.
    bool timeArrival() {
        MeetingRowsView* rows = nullptr;
        for (auto* widget : QApplication::allWidgets()) {
            if (auto* found = qobject_cast<MeetingRowsView*>(widget))
                rows = found;
        }
        if (!rows)
            return false;
        const auto wall = monotonicUs();
        const auto cpu = threadCpuUs();
        rows->rows().showDayGroups(DatabaseNotifier::shared().notes());
        rows->layOutRows();
        rows->viewport()->repaint();
        m_arrivalWallUs = monotonicUs() - wall;
        m_arrivalCpuUs = threadCpuUs() - cpu;
        return true;
    }

    const bool m_expectRows;
    qint64 m_arrivalWallUs = 0;
    qint64 m_arrivalCpuUs = 0;
    qint64 m_windowPainted = -1;
    qint64 m_rowsPainted = -1;
    qint64 m_checkEnded = -1;
    bool m_settled = false;
    StallProbe m_probe;
};

struct Run {
    double windowMs;
    double rowsMs;
    double stallMs;
    double peakMegabytes;
    double idleMegabytes;
    qlonglong notes;
    double arrivalMs;
    double arrivalCpuMs;
    double shownStallMs;
    double checkEndedMs;
};

std::optional<Run> runOnce(const QString& program, const QString& home, int notes) {
    QProcess process;
    auto environment = TemporaryHome::environmentFor(home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("BQ_MODEL_HUB_URL"), QStringLiteral("http://127.0.0.1:9"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = monotonicMs();
    process.start(program, {QStringLiteral("--run"), QString::number(notes)});
    if (!process.waitForFinished(300000))
        return std::nullopt;
    const auto fields = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() != 10)
        return std::nullopt;
    const auto since = [&](const QString& field) {
        return field.toLongLong() < 0 ? -1.0 : double(field.toLongLong() - started);
    };
    return Run{since(fields[0]),           since(fields[1]),           fields[2].toDouble(),
               fields[3].toDouble() / 1024.0, fields[4].toDouble() / 1024.0, fields[5].toLongLong(),
               fields[6].toDouble(),          fields[7].toDouble(),          fields[8].toDouble(),
               since(fields[9])};
}

// The machine's load over the last 1, 5 and 15 minutes.
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The check for damage run on this thread over the home's store, once as at a
// first start and once as at a later start of the same file.
void timeCheck(const QString& home) {
    const QString store = QDir(home).filePath(QStringLiteral("Documents/BrindleQuorum/notes.sqlite"));
    QFile::remove(PassedCheckRecord::recordPath(store));
    for (const char* start : {"first", "later"}) {
        DamageCheck check(store);
        const auto wall = monotonicUs();
        const auto cpu = threadCpuUs();
        const auto finding = check.run();
        std::printf("  check for damage at a %s start: CPU %.1f ms, wall %.1f ms, %s\n", start,
                    (threadCpuUs() - cpu) / 1000.0, (monotonicUs() - wall) / 1000.0,
                    finding && finding->kind == DamageFinding::Kind::sound ? "sound" : "not sound");
        std::fflush(stdout);
    }
}

void measure(const QString& program, int notes) {
    QTemporaryDir home;
    QElapsedTimer timer;
    timer.start();
    prepareHome(home.path(), notes);
    std::printf("%d notes: store (%d-word transcripts) made in %.1f s; load average %s\n", notes,
                transcriptWords, timer.elapsed() / 1000.0, qPrintable(loadAverage()));
    std::fflush(stdout);
    std::vector<double> window, rows, stall, shownStall, peak, idle, arrival, arrivalCpu, checkEnded;
    for (int i = 0; i < runs; ++i) {
        const auto run = runOnce(program, home.path(), notes);
        if (!run) {
            std::printf("  run %d: no figures\n", i + 1);
            continue;
        }
        std::printf("  run %d: first paint %6.0f ms, rows painted %6.0f ms, longest main-thread stall %5.0f ms "
                    "(%4.0f ms after the first paint), "
                    "peak memory %6.1f MB, idle memory %6.1f MB, %lld notes listed; rows' arrival %5.1f ms "
                    "(main-thread CPU %5.1f ms); check for damage ended %6.0f ms\n",
                    i + 1, run->windowMs, run->rowsMs, run->stallMs, run->shownStallMs, run->peakMegabytes,
                    run->idleMegabytes, run->notes, run->arrivalMs, run->arrivalCpuMs, run->checkEndedMs);
        std::fflush(stdout);
        window.push_back(run->windowMs);
        rows.push_back(run->rowsMs);
        stall.push_back(run->stallMs);
        shownStall.push_back(run->shownStallMs);
        peak.push_back(run->peakMegabytes);
        idle.push_back(run->idleMegabytes);
        arrival.push_back(run->arrivalMs);
        arrivalCpu.push_back(run->arrivalCpuMs);
        checkEnded.push_back(run->checkEndedMs);
    }
    if (!window.empty())
        std::printf("  median at %d notes: first paint %.0f ms, rows painted %.0f ms, longest stall %.0f ms "
                    "(%.0f ms after the first paint), "
                    "peak memory %.1f MB, idle memory %.1f MB, rows' arrival %.1f ms (main-thread CPU %.1f ms), "
                    "check for damage ended %.0f ms\n",
                    notes, median(window), median(rows), median(stall), median(shownStall), median(peak), median(idle),
                    median(arrival), median(arrivalCpu), median(checkEnded));
    timeCheck(home.path());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && qstrcmp(argv[1], "--run") == 0) {
        PaintWatch watch(std::atoi(argv[2]) > 0);
        return AppMain::run(argc, argv, [&watch] { qApp->installEventFilter(&watch); });
    }
    QCoreApplication application(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {0, 1000, 10000, 50000};
    for (const int notes : sizes)
        measure(program, notes);
    return 0;
}
