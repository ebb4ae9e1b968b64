/*
 * Holds the fixed menu of local Whisper models and looks one up by id. The list is the only source
 * for both the menu and withId, so a new entry becomes available to both at once.
 */
#include "WhisperModelOption.h"

#include <algorithm>

// Built on the first call and kept until the program ends, so the reference may be held. The order
// matters: the first entry serves as the default.
const QList<WhisperModelOption>& WhisperModelOption::all() {
    static const QList<WhisperModelOption> models{
        {QStringLiteral("openai_whisper-large-v3-v20240930_turbo_632MB"), QStringLiteral("Large V3 Turbo"),
         QStringLiteral("632 MB, best balance of speed and accuracy")},
        {QStringLiteral("distil-whisper_distil-large-v3_turbo_600MB"), QStringLiteral("Distil Turbo"),
         QStringLiteral("600 MB, faster local model")},
        {QStringLiteral("openai_whisper-large-v3-v20240930_626MB"), QStringLiteral("Large V3"),
         QStringLiteral("626 MB, highest accuracy, slower")},
        {QStringLiteral("whisper-small.en"), QStringLiteral("Small"), QStringLiteral("244 MB, good balance")},
        {QStringLiteral("whisper-base"), QStringLiteral("Base"), QStringLiteral("74 MB, faster, lower accuracy")},
        {QStringLiteral("whisper-tiny"), QStringLiteral("Tiny"), QStringLiteral("32 MB, smallest local model")},
    };
    return models;
}

// The id must match exactly, including case. An unknown id, such as one saved for a model no
// longer listed, gives nullopt, so the caller has to provide its own fallback. A match is returned
// as a copy.
std::optional<WhisperModelOption> WhisperModelOption::withId(const QString& id) {
    const auto& models = all();
    const auto found = std::find_if(models.begin(), models.end(), [&](const auto& model) { return model.id == id; });
    if (found == models.end())
        return std::nullopt;
    return *found;
}
