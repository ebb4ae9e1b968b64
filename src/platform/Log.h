#pragma once

#include <QByteArray>
#include <QString>

#include <cstdarg>
#include <functional>

// The application's log: subsystem "com.tolvenhardt.BrindleQuorum", one category
// per component, printf-style messages. Goes to syslog (and so to the journal),
// never to the console. Keys, tokens and prompts never go into a message.
// Thread-safe.
class Log {
public:
    static constexpr const char* subsystem = "com.tolvenhardt.BrindleQuorum";

    enum class Level { Debug, Info, Error, Fault };
    using Sink = std::function<void(Level, const QByteArray& category, const QByteArray& message)>;

    explicit Log(const QString& category);

    void debug(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void info(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void fault(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    const QByteArray& category() const { return m_category; }

    // Replaces where messages go (syslog by default); returns the previous sink.
    // Tests use it to read what was logged.
    static Sink setSink(Sink sink);

private:
    void write(Level level, const char* format, va_list args) const;

    QByteArray m_category;
};
