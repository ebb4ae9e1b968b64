// Starts the application (offscreen) over a fresh home whose store holds
// 10,000 notes, several times, each in a new process, and prints the time from
// process start to the main window's first paint and to its first paint with
// the sidebar, and the peak memory once the notes are loaded. An empty store
// is measured the same way for comparison.
//
// Each run is this program started again with "--run": that process runs the
// application's own start-up (AppMain::run, as BrindleQuorum's main does) and
// reports its figures on standard output.

#include "ProcessUsage.h"

#include "app/AppMain.h"
#include "store/DatabaseNotifier.h"
#include "store/Note.h"
#include "store/SQLiteManager.h"
#include "support/TemporaryHome.h"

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
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int noteCount = 10000;
constexpr int transcriptWords = 3000;
constexpr int runs = 5;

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

// The store of a home, written through the store itself.
void fillStore(const QString& databasePath, int notes) {
    SQLiteManager store(databasePath);
    Words words(20250601);
    const QDateTime first(QDate(2023, 1, 2), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < notes; ++i) {
        Note note;
        note.title = words.text(3);
        note.rawTranscript = words.text(transcriptWords);
        note.formattedNotes = QStringLiteral("# Summary\n\n") + words.text(250);
        note.userNotes = words.text(40);
        note.totalMeetingTime = 1200 + i % 2400;
        note.createdAt = note.updatedAt = first.addSecs(qint64(i) * 7200);
        if (const auto saved = store.saveNote(note); !saved)
            std::fprintf(stderr, "save failed: %s\n", qPrintable(saved.error().description));
    }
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
    fillStore(root.filePath(QStringLiteral("Documents/BrindleQuorum/notes.sqlite")), notes);
}

// Notes the first paint of the main window and of its sidebar, in the
// monotonic clock's milliseconds that the parent shares.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(watched);
        const auto now = monotonicMs();
        if (windowPainted < 0 && widget->window()->objectName() == QStringLiteral("BrindleQuorumMainWindow"))
            windowPainted = now;
        if (sidebarPainted < 0 && widget->objectName() == QStringLiteral("Sidebar")) {
            sidebarPainted = now;
            // Once the first load has had its turn, the memory figure is taken.
            QTimer::singleShot(1000, qApp, [this] { report(); });
        }
        return false;
    }

private:
    void report() const {
        std::printf("%lld %lld %ld %lld\n", windowPainted, sidebarPainted, ProcessUsage::peakKilobytes(),
                    qlonglong(DatabaseNotifier::shared().notes().size()));
        std::fflush(stdout);
        QApplication::exit(0);
    }

    qint64 windowPainted = -1;
    qint64 sidebarPainted = -1;
};

struct Run {
    double windowMs;
    double sidebarMs;
    double peakMegabytes;
    qlonglong notes;
};

std::optional<Run> runOnce(const QString& program, const QString& home) {
    QProcess process;
    auto environment = TemporaryHome::environmentFor(home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("BQ_MODEL_HUB_URL"), QStringLiteral("http://127.0.0.1:9"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = monotonicMs();
    process.start(program, {QStringLiteral("--run")});
    if (!process.waitForFinished(120000))
        return std::nullopt;
    const auto fields = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() != 4)
        return std::nullopt;
    return Run{double(fields[0].toLongLong() - started), double(fields[1].toLongLong() - started),
               fields[2].toDouble() / 1024.0, fields[3].toLongLong()};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void measure(const QString& program, const QString& label, int notes) {
    QTemporaryDir home;
    QElapsedTimer timer;
    timer.start();
    prepareHome(home.path(), notes);
    std::printf("%s: store of %d notes (%d-word transcripts) made in %.1f s\n", qPrintable(label), notes,
                transcriptWords, timer.elapsed() / 1000.0);
    std::vector<double> window, sidebar, memory;
    for (int i = 0; i < runs; ++i) {
        const auto run = runOnce(program, home.path());
        if (!run) {
            std::printf("  run %d: no figures\n", i + 1);
            continue;
        }
        std::printf("  run %d: first paint %6.0f ms, with the sidebar %6.0f ms, peak memory %6.1f MB, %lld notes loaded\n",
                    i + 1, run->windowMs, run->sidebarMs, run->peakMegabytes, run->notes);
        window.push_back(run->windowMs);
        sidebar.push_back(run->sidebarMs);
        memory.push_back(run->peakMegabytes);
    }
    if (!window.empty())
        std::printf("  median: first paint %.0f ms, with the sidebar %.0f ms, peak memory %.1f MB\n", median(window),
                    median(sidebar), median(memory));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--run") == 0) {
        PaintWatch watch;
        return AppMain::run(argc, argv, [&watch] { qApp->installEventFilter(&watch); });
    }
    QCoreApplication application(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    measure(program, QStringLiteral("empty store"), 0);
    measure(program, QStringLiteral("10,000 notes"), noteCount);
    return 0;
}
