#include "LateResultsWait.h"

#include <QDateTime>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

constexpr auto step = 250ms;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

LateResultsWait::LateResultsWait(Source source, std::chrono::milliseconds limit)
    : m_source(std::move(source)), m_limit(limit) {}

void LateResultsWait::start(std::function<void(bool)> done) {
    if (m_source.closedChunkCount() < 1)
        return done(false);
    poll(m_source.resultCount(), nowMs() + m_limit.count(), std::move(done));
}

void LateResultsWait::poll(qsizetype noted, qint64 deadlineMs, std::function<void(bool)> done) {
    if (nowMs() >= deadlineMs)
        return done(false);
    if (m_source.resultCount() > noted)
        return done(true);
    QTimer::singleShot(step, &m_context, [this, noted, deadlineMs, done] { poll(noted, deadlineMs, done); });
}
