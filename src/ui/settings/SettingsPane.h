#pragma once

#include <QList>
#include <QString>

#include <optional>

class NotificationCenter;
class UserDefaults;

// The panes of the settings screen, in sidebar order, stored by raw value (the
// case name) under requestedSettingsPaneKey.
enum class SettingsPane { general, recording, transcription, ai, prompt, advanced };

namespace SettingsPanes {
// The raw value of a pane the settings screen is to open when it next shows;
// absent or empty: none requested.
inline const QString requestedSettingsPaneKey = QStringLiteral("requestedSettingsPane");

QList<SettingsPane> all();
QString rawValue(SettingsPane pane);
// The pane whose raw value equals the text exactly; none for anything else.
std::optional<SettingsPane> fromRawValue(const QString& raw);
QString title(SettingsPane pane);
QString systemImage(SettingsPane pane);
QString subtitle(SettingsPane pane);
} // namespace SettingsPanes

// Stores the pane's raw value under requestedSettingsPaneKey in `defaults`, then
// posts "SettingsPaneRequested" with the pane on `commandBus` synchronously. Main thread.
void requestSettingsPane(SettingsPane pane, UserDefaults& defaults, NotificationCenter& commandBus);
