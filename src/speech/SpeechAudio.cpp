#include "SpeechAudio.h"

#include "WorkerProtocol.h"
#include "platform/Resampler.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>

namespace SpeechAudio {

namespace {

Error failure(const QString& message) {
    return {QStringLiteral("SpeechRecognizers"), 2, message};
}

// Frames read at a time from a file of several channels.
constexpr sf_count_t blockFrames = 4096;

// Reads the frames of `file` into the front of `mono`, the channels averaged,
// and yields how many there were. `mono` only ever grows, so a buffer that is
// kept from chunk to chunk is neither reallocated nor cleared again.
size_t readMono(SNDFILE* file, const SF_INFO& info, std::vector<float>& mono) {
    const auto frames = static_cast<size_t>(info.frames);
    if (mono.size() < frames) {
        mono.resize(frames);
    }
    if (info.channels == 1) {
        return static_cast<size_t>(std::max<sf_count_t>(0, sf_readf_float(file, mono.data(), info.frames)));
    }
    thread_local std::vector<float> block;
    block.resize(static_cast<size_t>(blockFrames * info.channels));
    size_t done = 0;
    while (done < frames) {
        const sf_count_t read =
            sf_readf_float(file, block.data(), std::min(blockFrames, static_cast<sf_count_t>(frames - done)));
        if (read <= 0) {
            break;
        }
        for (sf_count_t frame = 0; frame < read; ++frame) {
            float sum = 0;
            for (int channel = 0; channel < info.channels; ++channel) {
                sum += block[static_cast<size_t>(frame * info.channels + channel)];
            }
            mono[done++] = sum / static_cast<float>(info.channels);
        }
    }
    return done;
}

} // namespace

Result<std::vector<float>> read(const QString& path) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.toLocal8Bit().constData(), SFM_READ, &info),
                                                     sf_close);
    if (!file) {
        return failure(QStringLiteral("The audio file could not be read: %1")
                           .arg(QString::fromUtf8(sf_strerror(nullptr))));
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        return failure(QStringLiteral("The audio file has no usable audio."));
    }
    std::vector<float> samples;
    if (info.samplerate == WorkerProtocol::sampleRate) {
        samples.resize(readMono(file.get(), info, samples));
        return samples;
    }
    // Chunks come every few seconds: the file's samples go through this thread's
    // buffer, and the converter for the file's rate is made once.
    thread_local std::vector<float> mono;
    const size_t frames = readMono(file.get(), info, mono);
    Resampler::forRates(info.samplerate, WorkerProtocol::sampleRate)->convert(mono.data(), frames, samples);
    return samples;
}

} // namespace SpeechAudio
