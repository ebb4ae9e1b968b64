/*
 * Answers the lookups on settings panes from one constant table. all() returns the rows in table
 * order, while the text lookups use the enum value as row index, so both orders have to agree. A
 * request to open a pane travels as the raw value, which fromRawValue() turns back into a pane.
 */
#include "SettingsPane.h"

#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <array>

namespace {
struct PaneTexts {
    SettingsPane pane;
    // Written to the defaults, so after a rename fromRawValue() no longer recognises a value
    // stored earlier.
    const char* raw;
    const char* title;
    const char* systemImage;
    const char* subtitle;
};

// Row n must describe enum value n: prompt has the value 4 and so takes the fifth row. A new pane
// needs a row at its enum position and a larger array size.
constexpr std::array<PaneTexts, 6> panes{{
    {SettingsPane::general, "general", "General", "gearshape", "Interface and meeting detection."},
    {SettingsPane::recording, "recording", "Recording", "record.circle", "How audio is chunked before transcription."},
    {SettingsPane::transcription, "transcription", "Transcription", "waveform.and.mic",
     "Choose the transcription engine and local models."},
    {SettingsPane::ai, "ai", "AI", "sparkles", "Configure providers, credentials, and summary models."},
    {SettingsPane::prompt, "prompt", "Prompt", "text.bubble", "Customize the default summary template."},
    {SettingsPane::advanced, "advanced", "Advanced", "slider.horizontal.3", "Version and software updates."},
}};

const PaneTexts& texts(SettingsPane pane) {
    return panes[static_cast<std::size_t>(pane)];
}
} // namespace

namespace SettingsPanes {
QList<SettingsPane> all() {
    QList<SettingsPane> result;
    for (const auto& entry : panes)
        result.append(entry.pane);
    return result;
}

QString rawValue(SettingsPane pane) { return QString::fromLatin1(texts(pane).raw); }
QString title(SettingsPane pane) { return QString::fromLatin1(texts(pane).title); }
QString systemImage(SettingsPane pane) { return QString::fromLatin1(texts(pane).systemImage); }
QString subtitle(SettingsPane pane) { return QString::fromLatin1(texts(pane).subtitle); }

std::optional<SettingsPane> fromRawValue(const QString& raw) {
    // The match is case-sensitive: "ai" finds the pane, its title "AI" does not.
    for (const auto& entry : panes)
        if (raw == QLatin1String(entry.raw))
            return entry.pane;
    return std::nullopt;
}
} // namespace SettingsPanes

void requestSettingsPane(SettingsPane pane, UserDefaults& defaults, NotificationCenter& commandBus) {
    const QString raw = SettingsPanes::rawValue(pane);
    // Stored before posting, because observers run inside post() and may read the key there.
    defaults.set(SettingsPanes::requestedSettingsPaneKey, raw);
    commandBus.post(CommandNames::SettingsPaneRequested, {{CommandNames::objectKey, raw}});
}
