#pragma once

#include <QDateTime>
#include <QString>

// Where a recording's files go: "Recording_<timestamp>" under the documents
// folder, the stamp being the localized medium date and time with "/" and ":"
// turned into "-" and "," removed.
struct RecordingFolder {
    // Every recording folder's name starts with it.
    static const QString namePrefix;

    QString sessionTimestamp;
    QString path;

    static QString formatTimestamp(const QDateTime& time);
    // A folder name not yet taken on disk or by another recording of this
    // process, so two recordings started within one second keep apart ("... 2").
    // Thread-safe; creates nothing.
    static RecordingFolder create(const QString& documentsPath, const QDateTime& time);
};
