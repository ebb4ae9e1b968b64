/*
 * Formats printf-style messages and hands them to one replaceable sink, which is syslog unless
 * setSink installs another. The level methods share write(), which builds the text, copies the
 * current sink under the mutex and calls the copy after unlocking.
 */
#include "Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace {

int syslogPriority(Log::Level level) {
    switch (level) {
    case Log::Level::Debug:
        return LOG_DEBUG;
    case Log::Level::Info:
        return LOG_INFO;
    case Log::Level::Error:
        return LOG_ERR;
    case Log::Level::Fault:
        return LOG_CRIT;
    }
    // Reached only by a value outside the enumerators.
    return LOG_INFO;
}

void writeToSyslog(Log::Level level, const QByteArray& category, const QByteArray& message) {
    static std::once_flag opened;
    // No LOG_PERROR: the log never reaches the console.
    std::call_once(opened, [] { openlog(Log::subsystem, LOG_PID | LOG_NDELAY, LOG_USER); });
    // The message is passed as an argument, never as the format, so a "%" in it is printed as it
    // stands.
    syslog(syslogPriority(level), "[%s] %s", category.constData(), message.constData());
}

std::mutex g_sinkMutex;
Log::Sink g_sink = writeToSyslog; // guarded by g_sinkMutex

} // namespace

Log::Log(const QString& category) : m_category(category.toUtf8()) {}

// An empty sink restores syslog. A message being written on another thread may still reach the
// previous sink after this returns.
Log::Sink Log::setSink(Sink sink) {
    std::lock_guard lock(g_sinkMutex);
    return std::exchange(g_sink, sink ? std::move(sink) : Sink(writeToSyslog));
}

void Log::write(Level level, const char* format, va_list args) const {
    va_list copy;
    // Measuring consumes an argument list, so it works on a copy and leaves args for the real
    // formatting.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    QByteArray message(length > 0 ? length : 0, Qt::Uninitialized);
    // "%d items" with 12 measures 8, so 9 bytes are written; the ninth is the terminator, for
    // which QByteArray keeps room. A formatting error gives an empty message, which is still
    // delivered.
    if (length > 0)
        std::vsnprintf(message.data(), static_cast<size_t>(length) + 1, format, args);
    Sink sink;
    {
        // Calling the sink outside the lock lets it log or replace the sink itself without
        // deadlock.
        std::lock_guard lock(g_sinkMutex);
        sink = g_sink;
    }
    sink(level, m_category, message);
}

#define BQ_LOG_LEVEL(name, level)                                                                                \
    void Log::name(const char* format, ...) const {                                                            \
        va_list args;                                                                                          \
        va_start(args, format);                                                                                \
        write(level, format, args);                                                                            \
        va_end(args);                                                                                          \
    }

BQ_LOG_LEVEL(debug, Level::Debug)
BQ_LOG_LEVEL(info, Level::Info)
BQ_LOG_LEVEL(error, Level::Error)
BQ_LOG_LEVEL(fault, Level::Fault)

#undef BQ_LOG_LEVEL
