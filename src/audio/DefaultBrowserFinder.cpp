/*
 * Resolves the default browser to a playback stream in three steps: the desktop's default, the
 * first running program that matches it, and the first stream with that program's process id. A
 * step that finds nothing ends in BrowserProcessNotFoundError, while a failed read from the sound
 * server gives a CAError.
 */
#include "DefaultBrowserFinder.h"

#include "CAError.h"
#include "platform/DefaultBrowser.h"
#include "platform/PulseAudioContext.h"
#include "platform/RunningApplication.h"

Result<AudioProcess> DefaultBrowserFinder::findDefaultBrowserAudioProcess() const {
    const auto browser = DefaultBrowser::find();
    if (!browser)
        return Error(BrowserProcessNotFoundError{});
    m_logger.info("Default browser bundle ID: %s", qPrintable(browser->desktopId));

    const auto running = RunningApplication::all();
    const auto application = std::find_if(running.begin(), running.end(), [&](const RunningApplication& app) {
        return browser->isRunningAs(app.executablePath, app.localizedName);
    });
    if (application == running.end())
        return Error(BrowserProcessNotFoundError{});

    auto streams = m_connection.sinkInputs();
    if (!streams)
        return Error(CAError{QStringLiteral("Error reading array for process streams: ") +
                             streams.error().description});
    // With several streams of that process, the first in the server's list wins; its index selects
    // what to capture, while the process id becomes the result's id.
    for (const auto& stream : streams.value()) {
        if (stream.processId != application->processIdentifier)
            continue;
        return AudioProcess{application->processIdentifier,
                            browser->name.isEmpty() ? QStringLiteral("Browser") : browser->name,
                            QUrl::fromLocalFile(browser->desktopFilePath),
                            ProcessAudioSourceType::process(stream.index)};
    }
    return Error(BrowserProcessNotFoundError{});
}

// Matches part of the desktop id, so variants with a suffix count too. Without a default browser
// the answer is false.
bool DefaultBrowserFinder::isDefaultBrowserChrome() {
    const auto browser = DefaultBrowser::find();
    return browser && browser->desktopId.contains(QStringLiteral("google-chrome"));
}
