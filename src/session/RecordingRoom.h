#pragma once

#include <QString>
#include <QtGlobal>

// Whether the disk has room for a recording to start. A recording writes its
// two sound files, the system audio and the microphone, a chunk at a time in
// the documents folder; without room for a whole chunk of each, it would stop
// within its first chunk, so the start is refused instead and the user told
// why. (A notes file on a disk of its own that is full does not stop a
// recording: its meeting is kept in the file once there is room, see
// MeetingNoteWriter.)
namespace RecordingRoom {

// The files' rate is the devices' own, unknown before the start: 48 kHz is
// what sound servers run at unless told otherwise.
constexpr qint64 sampleRate = 48000;
// A WAVE file's header and chunks other than its samples, with room to spare.
constexpr qint64 headerBytes = 4096;

// A chunk of `chunkSeconds` of each of the two files: 32-bit float mono
// samples (AudioFile) and their header.
constexpr qint64 neededBytes(int chunkSeconds) {
    return 2 * (headerBytes + qint64(chunkSeconds) * sampleRate * qint64(sizeof(float)));
}

// Whether `folder` (or, while it does not exist, the nearest folder above it)
// is on a disk with less room than neededBytes(chunkSeconds). A disk whose
// room can't be read is not called full.
bool lacking(const QString& folder, int chunkSeconds);

} // namespace RecordingRoom
