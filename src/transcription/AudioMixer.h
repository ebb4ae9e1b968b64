#pragma once

#include <QUrl>

#include <optional>

struct AudioChunk;

// Mixes a chunk's system-audio and microphone files into one file for the cloud
// endpoint. Blocking file work: call it off the main thread.
namespace AudioMixer {

// "combined_audio_<UUID>.wav" beside the system-audio file, with the system
// file's format and rate; the microphone is resampled to that rate first. When
// one file is empty, or the microphone file cannot be read or mixed, the other
// file alone; nothing when neither has sound or the system file cannot be opened.
std::optional<QUrl> mixAudioFiles(const AudioChunk& chunk);

} // namespace AudioMixer
