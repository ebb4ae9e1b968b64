#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>

class DatabaseNotifier;
struct TranscriptionResult;

// Brings saved meetings' transcripts up to date with the results of their
// recordings that come after their save: a slow model on the last chunks, or
// chunks transcribed at a later start. Each result of a followed recording is
// added to its note's transcript and structured transcript through the store's
// one writer, after the save (LateResultMerge: once, in time order); the
// note's other columns keep what they hold, and a note deleted meanwhile is
// not written again. Results are told apart by the recording they came from,
// so a meeting started meanwhile takes none of them.
//
// Main thread only; a write queued still lands after this object is gone.
class LateTranscriptWriter {
public:
    explicit LateTranscriptWriter(DatabaseNotifier& notifier);

    // Results of `recordings` arriving from now on go into the note `id`.
    void follow(const QUuid& id, const QSet<QString>& recordings);
    // A result arrived, of whatever recording.
    void resultArrived(const TranscriptionResult& result);
    // Stops following the note `id`.
    void stop(const QUuid& id);
    // Whether results of `recording` go into a note now.
    bool isFollowingRecording(const QString& recording) const;
    // `stored` once every write of `recording`'s results queued so far is in
    // the store; never when one of them failed while it was followed, so its
    // chunk is done again.
    void afterStored(const QString& recording, std::function<void()> stored);

private:
    struct Writes {
        qint64 queued = 0;
        qint64 landed = 0;
        bool failed = false;
        QList<std::pair<qint64, std::function<void()>>> waiting;
    };
    void landed(const QString& recording, bool ok);
    // Drops the count of `recording`'s writes once none is on its way (so none
    // is waited for) and no note follows it: a long run keeps none per
    // recording it ever followed.
    void forget(const QString& recording);

    DatabaseNotifier& m_notifier;
    QHash<QUuid, QSet<QString>> m_following;
    QHash<QString, Writes> m_writes;
    // Gone with this object, which the writes' completions may outlive.
    QObject m_context;
};
