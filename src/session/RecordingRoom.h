#pragma once

#include "audio/AudioFile.h"

#include <QString>
#include <QtGlobal>

// Whether the disk has room for a recording to start. A recording's first
// write is a block of each of its two sound files, in the documents folder;
// without room for those, it would stop as soon as it started, so the start
// is refused instead and the user told why. (A notes file on a disk of its
// own that is full does not stop a recording: its meeting is kept in the
// file once there is room, see MeetingNoteWriter.)
namespace RecordingRoom {

constexpr qint64 neededBytes = 2 * qint64(AudioFile::bufferFrames * sizeof(float));

// Whether `folder` (or, while it does not exist, the nearest folder above it)
// is on a disk with less room than neededBytes. A disk whose room can't be
// read is not called full.
bool lacking(const QString& folder);

} // namespace RecordingRoom
