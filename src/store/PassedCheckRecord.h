#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The record, kept beside the notes file, of the state in which the whole
// check for damage last found the file sound, so that a start that finds the
// file still in that state need not read it all again.
//
// A state is the file's identity (device and inode), its size, its time of
// last write, its time of last change, which the system sets at every write
// and no writer can set back, and SQLite's header, whose change counter moves
// with every commit: whoever writes the file, this program or another, moves
// it. Read without SQLite, so a lock on the file does not hold it up.
//
// Thread-safe: it holds only the paths.
class PassedCheckRecord {
public:
    explicit PassedCheckRecord(const QString& databasePath);
    // Where the record of the file `databasePath` is kept.
    static QString recordPath(const QString& databasePath);

    // The file's state now; none when the file cannot be read, or when a
    // write-ahead log beside it may hold changes that the file does not show.
    std::optional<QByteArray> stateNow() const;
    // Whether the last passing check found the file in `state`.
    bool holds(const QByteArray& state) const;
    // The whole check found the file sound in `state`. A record that cannot
    // be written only makes the next start check the whole file again.
    void record(const QByteArray& state) const;

private:
    const QString m_databasePath;
    const QString m_recordPath;
};
