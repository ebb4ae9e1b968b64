#pragma once

#include "platform/SerialQueue.h"

// The two queues the recording services of one owner share, made with the
// owner and ended with it, after every service made on them. The writer queue
// writes the microphone's files (MicrophoneChunkWriter). The hand-over queue
// hands finished chunks to their consumer in the order they were made (a final
// chunk before the snapshots of the next recording), writes the metadata file
// and lets go of the system-audio taps; since it outlives the services, a
// consumer that waits on the main thread cannot deadlock a service being
// released there.
//
// Ending finishes the work still queued, in an order that keeps each step's
// target alive: the hand-over queue's first (a tap let go there completes its
// last chunk, whose hand-over passes through the writer queue), then the writer
// queue's (its hand-overs reach the hand-over queue), then the rest of the
// hand-over queue's. Made and destroyed on the main thread.
class RecordingQueues {
public:
    RecordingQueues() = default;
    ~RecordingQueues();
    RecordingQueues(const RecordingQueues&) = delete;
    RecordingQueues& operator=(const RecordingQueues&) = delete;

    SerialQueue& microphoneWriter() { return m_microphoneWriter; }
    SerialQueue& handOver() { return m_handOver; }

private:
    // In this order, so that the writer queue ends first.
    SerialQueue m_handOver{"RecordingService.chunkHandOver"};
    SerialQueue m_microphoneWriter{"RecordingService.microphoneWriter"};
};
