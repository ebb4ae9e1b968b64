/*
 * Cuts a sample range into adjoining windows by rounding the window count up and spacing the
 * boundaries evenly.
 */
#include "WhisperWindows.h"

namespace WhisperWindows {

QList<QPair<qsizetype, qsizetype>> split(qsizetype sampleCount) {
    QList<QPair<qsizetype, qsizetype>> windows;
    if (sampleCount <= 0) {
        return windows;
    }
    const qsizetype count = (sampleCount + maximumSamples - 1) / maximumSamples;
    qsizetype start = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // 1,000,000 samples give 3 windows ending at 333,333, 666,666 and 1,000,000, so rounding
        // loses no sample.
        const qsizetype end = sampleCount * (i + 1) / count;
        windows.append({start, end - start});
        start = end;
    }
    return windows;
}

} // namespace WhisperWindows
