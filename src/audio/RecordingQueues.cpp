#include "RecordingQueues.h"

RecordingQueues::~RecordingQueues() {
    // The taps let go so far complete their chunks before the writer queue ends.
    m_handOver.sync([] {});
}
