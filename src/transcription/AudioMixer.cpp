/*
 * Combines the two recordings of a chunk into one file, falling back to a single input where
 * mixing is not possible. mixAudioFiles opens both files and settles the empty and unreadable
 * cases first, then loads the first channel of each into memory, brings the microphone to the
 * system file's rate and averages the two. The result may be one of the chunk's own files, so a
 * caller must not assume it is a new one.
 */
#include "AudioMixer.h"

#include "audio/AudioChunk.h"
#include "platform/Log.h"
#include "platform/Resampler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace AudioMixer {

namespace {

const Log& mixerLog() {
    static const Log instance(QStringLiteral("CombinedTranscriptionService"));
    return instance;
}

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

struct OpenFile {
    SndFilePtr file;
    SF_INFO info{};
};

// A file that opens with no channels or no sample rate is refused here, so the later code can size
// buffers and resample without checking again. `info` starts zeroed, as libsndfile expects when
// reading.
std::optional<OpenFile> openForReading(const QUrl& url) {
    OpenFile open;
    open.file.reset(sf_open(QFile::encodeName(url.toLocalFile()).constData(), SFM_READ, &open.info));
    if (!open.file || open.info.channels <= 0 || open.info.samplerate <= 0)
        return std::nullopt;
    return open;
}

// The first channel of the whole file, as floats.
std::optional<std::vector<float>> readFirstChannel(OpenFile& open) {
    // The count must not be negative, or the cast would ask for a huge buffer; mixAudioFiles calls
    // this only with frames above 0. Memory grows with length and channels: 48000 stereo frames
    // need 96000 floats. A short read counts as a failure.
    const auto frames = size_t(open.info.frames);
    const auto channels = size_t(open.info.channels);
    std::vector<float> interleaved(frames * channels);
    if (sf_readf_float(open.file.get(), interleaved.data(), sf_count_t(frames)) != sf_count_t(frames))
        return std::nullopt;
    std::vector<float> first(frames);
    for (size_t i = 0; i < frames; ++i)
        first[i] = interleaved[i * channels];
    return first;
}

std::vector<float> resampled(const std::vector<float>& samples, int fromRate, int toRate) {
    std::vector<float> out;
    Resampler::forRates(fromRate, toRate)->convert(samples.data(), samples.size(), out);
    return out;
}

bool writeMix(const QString& path, const SF_INFO& systemInfo, const std::vector<float>& system,
              const std::vector<float>& mic) {
    SF_INFO info{};
    info.samplerate = systemInfo.samplerate;
    info.channels = systemInfo.channels;
    info.format = systemInfo.format;
    SndFilePtr out(sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info));
    if (!out)
        return false;
    // The mix stays within full scale; this only guards against wrapping at the edge.
    sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The longer recording sets the length, and the shorter one is continued with silence, so no
    // speech at the end is lost.
    const size_t frames = std::max(system.size(), mic.size());
    const auto channels = size_t(info.channels);
    std::vector<float> interleaved(frames * channels, 0.0f);
    for (size_t i = 0; i < frames; ++i) {
        const float s = i < system.size() ? system[i] : 0.0f;
        const float m = i < mic.size() ? mic[i] : 0.0f;
        // Halving the sum keeps two full-scale inputs in range: 0.8 and 0.6 give 0.7, where the
        // plain sum of 1.4 would clip. A sample with silence opposite is halved too.
        interleaved[i * channels] = (s + m) * 0.5f;
    }
    return sf_writef_float(out.get(), interleaved.data(), sf_count_t(frames)) == sf_count_t(frames);
}

} // namespace

std::optional<QUrl> mixAudioFiles(const AudioChunk& chunk) {
    auto system = openForReading(chunk.systemAudioURL);
    if (!system)
        return std::nullopt;
    const bool systemHasFrames = system->info.frames > 0;
    const auto alone = [&]() -> std::optional<QUrl> {
        if (systemHasFrames)
            return chunk.systemAudioURL;
        return std::nullopt;
    };
    auto mic = openForReading(chunk.micAudioURL);
    if (!mic)
        return alone();
    if (!systemHasFrames) {
        if (mic->info.frames > 0)
            return chunk.micAudioURL;
        return std::nullopt;
    }
    if (mic->info.frames <= 0)
        return chunk.systemAudioURL;

    const auto systemSamples = readFirstChannel(*system);
    const auto micSamples = readFirstChannel(*mic);
    if (!systemSamples || !micSamples)
        return alone();
    // Samples are added index by index, so both lists must run at the same rate or the voices
    // would drift apart.
    const auto micAtSystemRate = resampled(*micSamples, mic->info.samplerate, system->info.samplerate);

    const QString folder = QFileInfo(chunk.systemAudioURL.toLocalFile()).absolutePath();
    const QString name = QStringLiteral("combined_audio_%1.wav")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QString path = QDir(folder).filePath(name);
    if (!writeMix(path, system->info, *systemSamples, micAtSystemRate)) {
        mixerLog().error("Writing the mixed chunk %s failed", qUtf8Printable(name));
        // writeMix has closed its handle by the time it returns, so the partial file can be
        // removed before falling back.
        QFile::remove(path);
        return alone();
    }
    return QUrl::fromLocalFile(path);
}

} // namespace AudioMixer
