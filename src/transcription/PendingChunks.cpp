/*
 * Counts the chunks still on their way, in total and by recording. A ticket adds one when made and
 * takes it off once, through settle() or its destructor, whichever comes first.
 */
#include "PendingChunks.h"

#include "platform/MainThread.h"

#include <QCoreApplication>

namespace {

void change(PendingChunks::Counts& counts, const QString& recording, qint64 by) {
    std::lock_guard lock(counts.mutex);
    counts.total += by;
    // The first chunk creates the entry at 0 and makes it 1. An entry back at 0 is removed, so
    // finished recordings do not pile up.
    if ((counts.byRecording[recording] += by) == 0)
        counts.byRecording.remove(recording);
}

} // namespace

PendingChunks::Ticket::Ticket(std::shared_ptr<Counts> counts, QString recording, std::function<void(bool)> settled)
    : m_counts(std::move(counts)), m_recording(std::move(recording)), m_settled(std::move(settled)) {
    change(*m_counts, m_recording, +1);
}

PendingChunks::Ticket::~Ticket() {
    // A chunk dropped on its way was not answered.
    if (!m_done.exchange(true))
        leave(false);
}

void PendingChunks::Ticket::settle() {
    // The exchange lets one caller through, so the destructor after settle() does nothing.
    if (!m_done.exchange(true))
        leave(!m_failed);
}

void PendingChunks::Ticket::leave(bool answered) {
    // Behind the chunk's answers, which were posted before.
    if (!QCoreApplication::instance()) {
        // With no application to run a posted call, the count drops at once and `settled` is not
        // called.
        change(*m_counts, m_recording, -1);
        return;
    }
    // Captures copies, not `this`, as the ticket may be in its destructor.
    MainThread::post([counts = m_counts, recording = m_recording, settled = m_settled, answered] {
        // Lowered first, so `settled` already reads a count without this chunk.
        change(*counts, recording, -1);
        if (settled)
            settled(answered);
    });
}

std::shared_ptr<PendingChunks::Ticket> PendingChunks::admit(const QString& recording,
                                                            std::function<void(bool)> settled) {
    return std::make_shared<Ticket>(m_counts, recording, std::move(settled));
}

qint64 PendingChunks::count() const {
    std::lock_guard lock(m_counts->mutex);
    return m_counts->total;
}

qint64 PendingChunks::count(const QSet<QString>& recordings) const {
    std::lock_guard lock(m_counts->mutex);
    // Chunks without a recording are included in every answer, so the loop skips an empty id to
    // avoid counting them twice.
    qint64 of = m_counts->byRecording.value(QString());
    for (const QString& recording : recordings)
        if (!recording.isEmpty())
            of += m_counts->byRecording.value(recording);
    return of;
}
