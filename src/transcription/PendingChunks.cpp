#include "PendingChunks.h"

#include "platform/MainThread.h"

#include <QCoreApplication>

PendingChunks::Ticket::Ticket(std::shared_ptr<std::atomic<qint64>> count, std::function<void(bool)> settled)
    : m_count(std::move(count)), m_settled(std::move(settled)) {
    ++*m_count;
}

PendingChunks::Ticket::~Ticket() {
    // A chunk dropped on its way was not answered.
    if (!m_done.exchange(true))
        leave(false);
}

void PendingChunks::Ticket::settle() {
    if (!m_done.exchange(true))
        leave(!m_failed);
}

void PendingChunks::Ticket::leave(bool answered) {
    // Behind the chunk's answers, which were posted before.
    if (!QCoreApplication::instance()) {
        --*m_count;
        return;
    }
    MainThread::post([count = m_count, settled = m_settled, answered] {
        --*count;
        if (settled)
            settled(answered);
    });
}

std::shared_ptr<PendingChunks::Ticket> PendingChunks::admit(std::function<void(bool)> settled) {
    return std::make_shared<Ticket>(m_count, std::move(settled));
}
