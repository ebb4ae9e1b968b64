#include "SpeechAudio.h"

#include "WorkerProtocol.h"

#include <samplerate.h>
#include <sndfile.h>

#include <memory>

namespace SpeechAudio {

namespace {

Error failure(const QString& message) {
    return {QStringLiteral("SpeechRecognizers"), 2, message};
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
    std::vector<float> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t frames = sf_readf_float(file.get(), interleaved.data(), info.frames);
    std::vector<float> mono(static_cast<size_t>(frames));
    for (sf_count_t frame = 0; frame < frames; ++frame) {
        float sum = 0;
        for (int channel = 0; channel < info.channels; ++channel) {
            sum += interleaved[static_cast<size_t>(frame * info.channels + channel)];
        }
        mono[static_cast<size_t>(frame)] = sum / static_cast<float>(info.channels);
    }
    if (info.samplerate == WorkerProtocol::sampleRate || mono.empty()) {
        return mono;
    }
    const double ratio = double(WorkerProtocol::sampleRate) / info.samplerate;
    std::vector<float> resampled(static_cast<size_t>(static_cast<double>(mono.size()) * ratio) + 16);
    SRC_DATA data{};
    data.data_in = mono.data();
    data.input_frames = static_cast<long>(mono.size());
    data.data_out = resampled.data();
    data.output_frames = static_cast<long>(resampled.size());
    data.src_ratio = ratio;
    if (const int status = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1); status != 0) {
        return failure(QStringLiteral("The audio could not be resampled: %1")
                           .arg(QString::fromUtf8(src_strerror(status))));
    }
    resampled.resize(static_cast<size_t>(data.output_frames_gen));
    return resampled;
}

} // namespace SpeechAudio
