/*
 * Keeps a running count of bytes and passes its share of the total to the listeners, holding back
 * steps too small to matter.
 */
#include "ModelDownloadProgress.h"

#include <QtGlobal>

ModelDownloadProgress::ModelDownloadProgress(Listener first) : m_listeners{std::move(first)} {}

void ModelDownloadProgress::add(Listener listener) {
    if (m_reported >= 0) {
        listener(m_reported);
    }
    m_listeners.append(std::move(listener));
}

void ModelDownloadProgress::setTotal(qint64 bytes) {
    m_total = bytes;
}

void ModelDownloadProgress::changeBy(qint64 bytes) {
    m_done += bytes;
}

void ModelDownloadProgress::report() {
    // Capped, so 1000 of 1000 bytes still gives 0.999; a total not yet set gives 0.
    const double fraction = m_total > 0 ? qMin(0.999, double(m_done) / double(m_total)) : 0.0;
    // m_reported starts at -1, which lets a first report of 0 through. After 0.5, a fraction of
    // 0.5004 is held back and 0.502 is told.
    if (fraction >= m_reported + 0.001 || (m_reported < 0 && fraction >= 0)) {
        m_reported = fraction;
        for (const auto& listener : m_listeners) {
            listener(fraction);
        }
    }
}

void ModelDownloadProgress::complete() {
    for (const auto& listener : m_listeners) {
        listener(1.0);
    }
}
