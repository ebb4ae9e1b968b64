/*
 * Climbs from a folder that may not exist yet to the nearest one that does, and compares its
 * disk's free bytes with neededBytes().
 */
#include "RecordingRoom.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

bool RecordingRoom::lacking(const QString& folder, int chunkSeconds) {
    QString existing = folder;
    while (!QFileInfo(existing).isDir() && !QDir(existing).isRoot())
        existing = QFileInfo(existing).absolutePath();
    const QStorageInfo disk(existing);
    // For a chunk of 1 second the limit is 2 * (4096 + 48000 * 4) = 392192 bytes; exactly that
    // much free is enough.
    return disk.isValid() && disk.isReady() && disk.bytesAvailable() >= 0 &&
           disk.bytesAvailable() < neededBytes(chunkSeconds);
}
