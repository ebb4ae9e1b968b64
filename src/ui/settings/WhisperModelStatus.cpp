/*
 * Decides what the Whisper model card shows from five flags, without keeping any state. state()
 * reduces the flags to one value, which picks a row of a fixed table for title, detail, symbol and
 * colour. action() and badge() read the flags directly, because they split the cases differently
 * from state().
 */
#include "WhisperModelStatus.h"

#include "ui/components/Color.h"

#include <array>
#include <cmath>

namespace WhisperModelStatus {

namespace {

struct Look {
    const char* title; // "%1" is the model's title
    const char* detail;
    const char* symbol;
    // A function rather than a colour, so the colour is fetched at each call and not fixed when
    // the table is initialised.
    QColor (*color)();
};

// By State, in declaration order.
const std::array<Look, 6> looks{{
    {"Downloading %1", "Keep going, this downloads once and stays on this computer.", "arrow.down.circle.fill",
     &Color::primaryAccent},
    {"Preparing %1", "Almost there. Whisper is loading the selected model.", "hourglass.circle.fill",
     &Color::primaryAccent},
    {"%1 is ready", "Local transcription can run offline with this model.", "checkmark.circle.fill", &Color::success},
    {"%1 is downloaded", "The model files are on disk and will load when Whisper needs them.", "internaldrive.fill",
     &Color::secondaryText},
    {"%1 needs a one-time download", "Download the selected model to enable on-device transcription.",
     "icloud.and.arrow.down.fill", &Color::primaryAccent},
    {"%1 could not be loaded", "Its files may be damaged. Download it again, which replaces them, or choose another "
     "model.",
     "exclamationmark.triangle.fill", &Color::error},
}};

// The enumerator's value is the index, unchecked: State::failed is 5, the last of the six rows. A
// new state needs its row at the same position.
const Look& look(State state) {
    return looks[std::size_t(state)];
}

// True when the files are there and nothing is being done with them.
bool settledOnDisk(const Flags& flags) {
    return flags.isDownloaded && !flags.isDownloading && !flags.isLoading;
}

} // namespace

State state(const Flags& flags) {
    if (flags.isDownloading)
        return State::downloading;
    if (flags.isLoading)
        return State::preparing;
    if (flags.isLoaded)
        return State::ready;
    // A model that is not on disk keeps offering its download, which is what to do.
    if (flags.isDownloaded && flags.loadFailed)
        return State::failed;
    if (flags.isDownloaded)
        return State::downloaded;
    return State::needsDownload;
}

QString title(State state, const QString& modelTitle) {
    return QString::fromUtf8(look(state).title).arg(modelTitle);
}

QString detail(State state) {
    return QString::fromUtf8(look(state).detail);
}

QString symbol(State state) {
    return QString::fromLatin1(look(state).symbol);
}

QColor color(State state) {
    return look(state).color();
}

// A missing model offers its download even if a load has failed. A downloaded one offers a
// refresh, or a new download after a failed load. While a download runs, or a downloaded model
// loads, there is no action.
Action action(const Flags& flags) {
    if (!flags.isDownloaded && !flags.isDownloading)
        return Action::download;
    if (settledOnDisk(flags))
        return flags.loadFailed ? Action::downloadAgain : Action::refresh;
    return Action::none;
}

Badge badge(const Flags& flags) {
    // Being loaded comes first, so the badge stays during a new download; badgeColor() then turns
    // it to the accent.
    if (flags.isLoaded)
        return Badge::readyForOfflineTranscription;
    // Files that fail to load are not worth a badge.
    if (settledOnDisk(flags) && !flags.loadFailed)
        return Badge::downloadedHere;
    return Badge::none;
}

QString badgeText(Badge badge) {
    switch (badge) {
    case Badge::readyForOfflineTranscription:
        return QStringLiteral("Ready for offline transcription");
    case Badge::downloadedHere:
        return QStringLiteral("Downloaded to this computer");
    case Badge::none:
        break;
    }
    return {};
}

QString badgeSymbol(Badge badge) {
    switch (badge) {
    case Badge::readyForOfflineTranscription:
        return QStringLiteral("bolt.fill");
    case Badge::downloadedHere:
        return QStringLiteral("checkmark");
    case Badge::none:
        break;
    }
    return {};
}

// Badge::none gets a colour as well, but its text and symbol are empty.
QColor badgeColor(Badge badge, const Flags& flags) {
    if (badge == Badge::downloadedHere)
        return Color::secondaryText();
    return flags.isDownloading || flags.isLoading ? Color::primaryAccent() : Color::success();
}

QString progressText(float progress) {
    // In single precision, as the progress comes: 0.29 reads 29, not 28.
    return QStringLiteral("%1% downloaded").arg(int(std::trunc(progress * 100.0f)));
}

} // namespace WhisperModelStatus
