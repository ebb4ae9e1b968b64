// What a burst of settings changes costs: 50 changes made on the main thread one
// after the other (a settings screen being reset, an import), timed around the
// calls, then the time from the last change until the settings file on disk holds
// it. Also a single change. Each figure is taken on a quiet disk and while another
// thread keeps the same disk busy with large synced writes.
//
// The settings file lives in a fresh folder under the current directory (a real
// disk, unlike /tmp or /dev/shm on some machines); pass a folder to use another.
// For comparison, the same burst is also timed the way every change used to be
// saved: the whole file rewritten and synced on the calling thread.

#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int burstSize = 50;
constexpr int rounds = 7;

// About what a configured installation holds: a few dozen short values and a long prompt.
void fillLikeARealInstallation(UserDefaults& defaults) {
    for (int i = 0; i < 40; ++i)
        defaults.set(QStringLiteral("setting%1").arg(i), QStringLiteral("value %1").arg(i));
    defaults.set(QStringLiteral("defaultSystemPrompt"), QString(4000, QLatin1Char('p')));
    defaults.set(QStringLiteral("downloadedWhisperKitModels"), QJsonArray{"tiny", "base", "small"});
}

QJsonObject documentAt(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

bool fileHolds(const QString& path, const QString& key, double value) {
    return documentAt(path).value(key).toDouble(-1) == value;
}

// Milliseconds from now until the file holds `value` under `key` (polled every 0.2 ms).
double msUntilOnDisk(const QString& path, const QString& key, double value) {
    QElapsedTimer timer;
    timer.start();
    while (!fileHolds(path, key, value) && timer.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return double(timer.nsecsElapsed()) / 1e6;
}

// Writes 8 MB at a time to a file in `folder` and syncs it, until stopped.
class BusyDisk {
public:
    explicit BusyDisk(const QString& folder) : m_path(QDir(folder).filePath(QStringLiteral("busy.bin")).toStdString()) {
        m_thread = std::thread([this] {
            const std::vector<char> block(8 << 20, 'x');
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            while (fd >= 0 && !m_stop) {
                if (::pwrite(fd, block.data(), block.size(), 0) < 0)
                    break;
                ::fsync(fd);
            }
            if (fd >= 0)
                ::close(fd);
            ::unlink(m_path.c_str());
        });
    }
    ~BusyDisk() {
        m_stop = true;
        m_thread.join();
    }

private:
    std::string m_path;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

struct Figures {
    std::vector<double> burstMs, burstToDiskMs, singleMs, singleToDiskMs, formerBurstMs;
};

// A burst saved the former way: each change rewrites and syncs the whole file on this thread.
double formerBurstMs(const QString& path, QJsonObject values) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < burstSize; ++i) {
        values.insert(QStringLiteral("former%1").arg(i), i);
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(values).toJson(QJsonDocument::Indented));
            file.commit();
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double maximum(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

Figures measure(const QString& folder) {
    const auto path = QDir(folder).filePath(QStringLiteral("defaults.json"));
    QFile::remove(path);
    Figures figures;
    UserDefaults defaults(SettingsFileWriter::shared(), path);
    fillLikeARealInstallation(defaults);
    int counter = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < burstSize; ++i)
            defaults.set(QStringLiteral("burst%1").arg(i), ++counter);
        figures.burstMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        figures.burstToDiskMs.push_back(msUntilOnDisk(path, QStringLiteral("burst%1").arg(burstSize - 1), counter));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        timer.start();
        defaults.set(QStringLiteral("single"), ++counter);
        figures.singleMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        figures.singleToDiskMs.push_back(msUntilOnDisk(path, QStringLiteral("single"), counter));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const auto former = QDir(folder).filePath(QStringLiteral("former.json"));
    const auto document = documentAt(path);
    for (int round = 0; round < rounds; ++round)
        figures.formerBurstMs.push_back(formerBurstMs(former, document));
    return figures;
}

void print(const char* label, const Figures& f) {
    std::printf("%s (%d rounds, median / worst)\n", label, rounds);
    std::printf("  burst of %d changes, main thread:  %8.2f / %8.2f ms\n", burstSize, median(f.burstMs),
                maximum(f.burstMs));
    std::printf("  last change of the burst on disk:  %8.2f / %8.2f ms after it\n", median(f.burstToDiskMs),
                maximum(f.burstToDiskMs));
    std::printf("  one change, main thread:           %8.2f / %8.2f ms\n", median(f.singleMs), maximum(f.singleMs));
    std::printf("  that change on disk:               %8.2f / %8.2f ms after it\n", median(f.singleToDiskMs),
                maximum(f.singleToDiskMs));
    std::printf("  the burst saved the former way:    %8.2f / %8.2f ms on the calling thread\n",
                median(f.formerBurstMs), maximum(f.formerBurstMs));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto parent = app.arguments().value(1, QDir::currentPath());
    QTemporaryDir folder(QDir(parent).filePath(QStringLiteral("settings_bench-XXXXXX")));
    if (!folder.isValid()) {
        std::fprintf(stderr, "Cannot create a folder in %s\n", qPrintable(parent));
        return 1;
    }
    std::printf("settings file in %s\n", qPrintable(folder.path()));
    print("quiet disk", measure(folder.path()));
    {
        BusyDisk busy(folder.path());
        print("busy disk (another thread writing 8 MB blocks with fsync)", measure(folder.path()));
    }
    return 0;
}
