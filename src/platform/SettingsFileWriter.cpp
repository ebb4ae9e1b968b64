#include "SettingsFileWriter.h"

#include "Log.h"
#include "SerialQueue.h"
#include "SharedInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Long enough to gather a burst of changes into one write, short enough that a
// change is on disk well within a second.
constexpr std::chrono::milliseconds coalescingDelay{100};

const Log& settingsFileLog() {
    static const Log instance(QStringLiteral("UserDefaults"));
    return instance;
}

// Replaces the file atomically, then syncs its folder so that the rename itself
// survives a power cut. Returns the cause of a failure, or an empty string.
QString replaceFile(const QString& filePath, const QJsonObject& document) {
    const auto folder = QFileInfo(filePath).absolutePath();
    QDir().mkpath(folder);
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return file.errorString();
    if (const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return {};
}

} // namespace

SettingsFileWriter& SettingsFileWriter::shared() {
    return SharedInstance<SettingsFileWriter>::get("SettingsFileWriter");
}

SettingsFileWriter::SettingsFileWriter() : m_queue(std::make_unique<SerialQueue>("settings-writer")) {
    settingsFileLog(); // outlives this object, which may still log while it is destroyed at exit
}

SettingsFileWriter::~SettingsFileWriter() {
    {
        std::lock_guard lock(m_mutex);
        ++m_hurrying;
    }
    m_hurry.notify_all();
    m_queue->sync([this] {
        std::vector<QString> paths;
        {
            std::lock_guard lock(m_mutex);
            for (const auto& [path, file] : m_files)
                paths.push_back(path);
        }
        for (const auto& path : paths)
            writeNow(path);
    });
    m_queue.reset();
}

void SettingsFileWriter::write(const QString& filePath, const QJsonObject& document) {
    {
        std::lock_guard lock(m_mutex);
        auto& file = m_files[filePath];
        file.document = document;
        ++file.version;
        if (file.scheduled)
            return;
        file.scheduled = true;
    }
    m_queue->async([this, filePath, due = std::chrono::steady_clock::now() + coalescingDelay] {
        writeWhenDue(filePath, due);
    });
}

std::optional<QJsonObject> SettingsFileWriter::pending(const QString& filePath) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_files.find(filePath);
    if (it == m_files.end() || it->second.written == it->second.version)
        return std::nullopt;
    return it->second.document;
}

bool SettingsFileWriter::flush(const QString& filePath) {
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_files.find(filePath);
        if (it == m_files.end() || it->second.written == it->second.version)
            return true;
        ++m_hurrying;
    }
    m_hurry.notify_all();
    const bool written = m_queue->sync([this, &filePath] { return writeNow(filePath); });
    std::lock_guard lock(m_mutex);
    --m_hurrying;
    return written;
}

void SettingsFileWriter::writeWhenDue(const QString& filePath, std::chrono::steady_clock::time_point due) {
    {
        std::unique_lock lock(m_mutex);
        m_hurry.wait_until(lock, due, [this] { return m_hurrying > 0; });
        m_files[filePath].scheduled = false;
    }
    writeNow(filePath);
}

bool SettingsFileWriter::writeNow(const QString& filePath) {
    QJsonObject document;
    quint64 version = 0;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_files.find(filePath);
        if (it == m_files.end() || it->second.written == it->second.version)
            return true;
        document = it->second.document;
        version = it->second.version;
    }
    // Outside the lock: a change made meanwhile never waits for the disk.
    const auto error = replaceFile(filePath, document);
    std::lock_guard lock(m_mutex);
    auto& file = m_files[filePath];
    if (!error.isEmpty()) {
        // Once per failing spell; the settings stay in memory and the next change tries again.
        if (!file.failing)
            settingsFileLog().error("Could not write the settings file %s: %s", qPrintable(filePath), qPrintable(error));
        file.failing = true;
        return false;
    }
    if (file.failing)
        settingsFileLog().info("The settings file %s is written again", qPrintable(filePath));
    file.failing = false;
    file.written = version;
    if (file.written == file.version && !file.scheduled)
        m_files.erase(filePath);
    return true;
}
