#include "RecordingResult.h"

#include <QFileInfo>

QList<QUrl> RecordingResult::audioFiles() const {
    QList<QUrl> audio;
    for (const auto& file : files)
        if (QFileInfo(file.toLocalFile()).suffix() == QStringLiteral("wav"))
            audio.append(file);
    return audio;
}
