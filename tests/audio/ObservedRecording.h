#pragma once

#include "audio/AudioSourceManager.h"
#include "audio/RecordingQueues.h"
#include "audio/RecordingService.h"

#include <QDir>
#include <QList>

#include <algorithm>
#include <memory>
#include <mutex>

// What a recording service of 2 s chunks handed over and reported, as a test sees it.
struct ObservedRecording {
    std::mutex mutex;
    QList<AudioChunk> chunks; // guarded by mutex
    QList<Error> errors;      // main thread only
    // Last, so the work still queued ends while the lists above are there.
    RecordingQueues queues;

    int chunkCount() {
        std::lock_guard lock(mutex);
        return int(chunks.size());
    }
    // Whether the chunk a stop or an end closes has been handed over, its files complete.
    bool hasPartialChunk() {
        std::lock_guard lock(mutex);
        return std::any_of(chunks.begin(), chunks.end(),
                           [](const AudioChunk& chunk) { return chunk.isPartial; });
    }
    // The chunks closed by the timer or a stop, in the order they were recorded.
    QList<AudioChunk> finals() {
        std::lock_guard lock(mutex);
        QList<AudioChunk> result;
        for (const auto& chunk : chunks)
            if (!chunk.isEager)
                result.append(chunk);
        std::sort(result.begin(), result.end(),
                  [](const AudioChunk& a, const AudioChunk& b) { return a.startTime < b.startTime; });
        return result;
    }

    // A service that reports here.
    std::unique_ptr<RecordingService> makeService(bool createFolder) {
        auto service = std::make_unique<RecordingService>(AudioSourceManager::shared(), queues);
        service->chunkDuration = 2;
        service->chunkCompletedCallback = [this](const AudioChunk& chunk) {
            std::lock_guard lock(mutex);
            chunks.append(chunk);
        };
        service->errorCallback = [this](const Error& error) { errors.append(error); };
        if (createFolder)
            QDir().mkpath(service->recordingFolderURL().toLocalFile());
        return service;
    }
};
