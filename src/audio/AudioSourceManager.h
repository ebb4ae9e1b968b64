#pragma once

#include "AudioSource.h"
#include "platform/Error.h"
#include "platform/SubscriberList.h"

#include <QList>

class PulseAudioContext;

// The sources a recording could use, on the sound-server connection it is
// given, and the user's choice. Writing a source list equal to the current one
// notifies nobody; every selections write notifies. Main thread only.
class AudioSourceManager {
public:
    static AudioSourceManager& shared();
    // `soundServer` outlives the manager and whatever records through it.
    explicit AudioSourceManager(PulseAudioContext& soundServer) : m_soundServer(soundServer) {}
    AudioSourceManager(const AudioSourceManager&) = delete;
    AudioSourceManager& operator=(const AudioSourceManager&) = delete;

    const QList<AudioSource>& availableProcesses() const { return m_availableProcesses; }
    void setAvailableProcesses(const QList<AudioSource>& sources);
    const QList<AudioSource>& availableInputDevices() const { return m_availableInputDevices; }
    void setAvailableInputDevices(const QList<AudioSource>& sources);
    const AudioSelections& selections() const { return m_selections; }
    void setSelections(const AudioSelections& selections);

    [[nodiscard]] Subscription subscribe(std::function<void()> onChange) {
        return m_changed.add(std::move(onChange));
    }

    // The connection every recording of these sources goes through.
    PulseAudioContext& soundServer() const { return m_soundServer; }

    // The applications now playing through the sound server, one source per
    // playback stream, named after the application and identified by its process id.
    Result<QList<AudioSource>> playingApplications() const;

private:
    PulseAudioContext& m_soundServer;
    QList<AudioSource> m_availableProcesses;
    QList<AudioSource> m_availableInputDevices;
    AudioSelections m_selections;
    SubscriberList<> m_changed;
};
