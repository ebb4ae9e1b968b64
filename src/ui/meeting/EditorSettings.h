#pragma once

#include <QString>

// The notes editor's stored settings, picked on the settings screen.
namespace EditorSettings {
// Seconds the editor waits after typing before re-rendering Markdown; 0 renders at once.
inline const QString markdownDebounceSecondsKey = QStringLiteral("editor.markdownDebounceSeconds");
inline constexpr double markdownDebounceSecondsDefault = 0.0;
} // namespace EditorSettings
