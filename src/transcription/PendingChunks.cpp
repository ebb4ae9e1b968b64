#include "PendingChunks.h"

#include "platform/MainThread.h"

#include <QCoreApplication>

PendingChunks::Ticket::Ticket(std::shared_ptr<std::atomic<qint64>> count) : m_count(std::move(count)) {
    ++*m_count;
}

PendingChunks::Ticket::~Ticket() {
    settle();
}

void PendingChunks::Ticket::settle() {
    if (m_settled.exchange(true))
        return;
    // Behind the chunk's answers, which were posted before.
    if (QCoreApplication::instance())
        MainThread::post([count = m_count] { --*count; });
    else
        --*m_count;
}

std::shared_ptr<PendingChunks::Ticket> PendingChunks::admit() {
    return std::make_shared<Ticket>(m_count);
}
