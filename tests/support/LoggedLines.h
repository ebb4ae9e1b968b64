#pragma once

#include "platform/Log.h"

#include <QByteArrayList>
#include <QString>

#include <mutex>

// What the program logs while this lives, from any thread; the sink before it
// comes back when it goes.
class LoggedLines {
public:
    LoggedLines()
        : m_previous(Log::setSink([this](Log::Level, const QByteArray&, const QByteArray& line) {
              std::lock_guard lock(m_mutex);
              m_lines.append(line);
          })) {}
    ~LoggedLines() { Log::setSink(m_previous); }
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;

    QByteArrayList lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Whether a line holds `text`.
    bool contains(const QString& text) const {
        const QByteArray wanted = text.toUtf8();
        for (const auto& line : lines())
            if (line.contains(wanted))
                return true;
        return false;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    QByteArrayList m_lines;
    Log::Sink m_previous;
};
