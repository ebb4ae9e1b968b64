/*
 * Holds the source lists and the user's selections, and tells subscribers of a change once the new
 * value is stored. playingApplications() asks the sound server afresh and only returns its result;
 * the stored lists change through the setters alone.
 */
#include "AudioSourceManager.h"

#include "platform/PulseAudioContext.h"
#include "platform/SharedInstance.h"

AudioSourceManager& AudioSourceManager::shared() {
    return SharedInstance<AudioSourceManager>::get("AudioSourceManager");
}

void AudioSourceManager::setAvailableProcesses(const QList<AudioSource>& sources) {
    // Sources compare by id and type, so a list in which only a name differs is stored without a
    // notification.
    const bool changed = sources != m_availableProcesses;
    m_availableProcesses = sources;
    if (changed)
        m_changed.send();
}

void AudioSourceManager::setAvailableInputDevices(const QList<AudioSource>& sources) {
    const bool changed = sources != m_availableInputDevices;
    m_availableInputDevices = sources;
    if (changed)
        m_changed.send();
}

void AudioSourceManager::setSelections(const AudioSelections& selections) {
    m_selections = selections;
    m_changed.send();
}

Result<QList<AudioSource>> AudioSourceManager::playingApplications() const {
    auto inputs = m_soundServer.sinkInputs();
    if (!inputs)
        return inputs.error();
    QList<AudioSource> sources;
    for (const auto& input : inputs.value()) {
        if (input.processId < 0)
            continue;
        AudioSource source;
        source.id = QString::number(input.processId);
        source.name = input.applicationName.isEmpty() ? input.processBinary : input.applicationName;
        source.objectID = input.index;
        if (!input.processBinary.isEmpty())
            source.bundleIdentifier = input.processBinary;
        // Two streams of process 4242 share an id and give one source, which keeps the first
        // stream's index.
        if (!sources.contains(source))
            sources.append(source);
    }
    return sources;
}
