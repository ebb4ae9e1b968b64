#pragma once

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class SerialQueue;

// Writes settings files on a background thread, so that a change never waits
// for the disk. Changes to one file that come close together are written once:
// the latest document, a short moment after the first change. Each write
// replaces the file atomically and syncs it. Until the file holds the latest
// document, pending() returns it, so that a new reader sees what the file is
// about to hold. A failed write keeps the document, is logged once, and is
// tried again with the next change or flush. Thread-safe; one per process,
// which writes whatever is still pending when it is destroyed, after every
// UserDefaults that writes through it.
class SettingsFileWriter {
public:
    static SettingsFileWriter& shared();

    SettingsFileWriter();
    ~SettingsFileWriter();
    SettingsFileWriter(const SettingsFileWriter&) = delete;
    SettingsFileWriter& operator=(const SettingsFileWriter&) = delete;

    void write(const QString& filePath, const QJsonObject& document);
    std::optional<QJsonObject> pending(const QString& filePath) const;

    // Writes what is pending for the file now and waits for it; true when the
    // file holds the latest document.
    bool flush(const QString& filePath);

private:
    struct File {
        QJsonObject document;
        quint64 version = 0; // of document
        quint64 written = 0; // the version the file holds
        bool scheduled = false;
        bool failing = false;
    };

    void writeWhenDue(const QString& filePath, std::chrono::steady_clock::time_point due);
    bool writeNow(const QString& filePath);

    mutable std::mutex m_mutex;
    std::condition_variable m_hurry;
    std::map<QString, File> m_files; // guarded by m_mutex; only the queue erases
    int m_hurrying = 0;              // guarded by m_mutex: flushes waiting, or the end
    std::unique_ptr<SerialQueue> m_queue;
};
