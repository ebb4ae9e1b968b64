#pragma once

#include <QColor>
#include <QString>

// What the Whisper model card shows for the selected model's flags, as pure
// functions: the first state that holds decides title, detail, symbol and
// colour (downloading, preparing, ready, failed to load from disk, downloaded,
// needs download); the action button and the badge follow their own rules.
namespace WhisperModelStatus {

struct Flags {
    bool isDownloaded = false;
    bool isDownloading = false;
    bool isLoaded = false;
    bool isLoading = false;
    // The last load of the selected model failed and none has started since.
    bool loadFailed = false;
};

enum class State { downloading, preparing, ready, downloaded, needsDownload, failed };
// downloadAgain: the model's files are on disk but failed to load; the
// download fetches again those that are damaged.
enum class Action { none, download, refresh, downloadAgain };
enum class Badge { none, readyForOfflineTranscription, downloadedHere };

State state(const Flags& flags);
QString title(State state, const QString& modelTitle);
QString detail(State state);
QString symbol(State state);
QColor color(State state);

Action action(const Flags& flags);
Badge badge(const Flags& flags);
QString badgeText(Badge badge);
QString badgeSymbol(Badge badge);
// The accent while the model is also downloading or loading, else green; the
// secondary colour for a downloaded model.
QColor badgeColor(Badge badge, const Flags& flags);

// The whole percentage, truncated, then "% downloaded": 0.999 reads "99% downloaded".
QString progressText(float progress);

} // namespace WhisperModelStatus
