#pragma once

#include "AudioProcess.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/PulseAudioContext.h"

// Finds the playback stream of the default web browser: the desktop's default
// browser, found among the running programs, matched by process id against the
// sound server's playback streams. Keeps no state; runs on the caller's thread.
class DefaultBrowserFinder {
public:
    // `connection` outlives the finder.
    explicit DefaultBrowserFinder(PulseAudioContext& connection) : m_connection(connection) {}

    Result<AudioProcess> findDefaultBrowserAudioProcess() const;
    static bool isDefaultBrowserChrome();

private:
    PulseAudioContext& m_connection;
    Log m_logger{QStringLiteral("DefaultBrowserFinder")};
};

// The lookup found no running browser with a playback stream.
struct BrowserProcessNotFoundError {
    operator Error() const {
        return {QStringLiteral("BrowserProcessNotFoundError"), 0,
                QStringLiteral("Could not find a running audio process for the default browser.")};
    }
};
