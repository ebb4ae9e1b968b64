#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

// What a tap captures: all system audio, or one application's playback stream
// (identified by the sound server's stream index).
struct ProcessAudioSourceType {
    enum class Kind { process, systemWide };

    Kind kind = Kind::systemWide;
    uint32_t objectID = 0;

    static ProcessAudioSourceType systemWide() { return {}; }
    static ProcessAudioSourceType process(uint32_t objectID) { return {Kind::process, objectID}; }

    friend bool operator==(const ProcessAudioSourceType& a, const ProcessAudioSourceType& b) {
        return a.kind == b.kind && (a.kind == Kind::systemWide || a.objectID == b.objectID);
    }
};

// A source of system audio. The system-wide source carries id 0.
struct AudioProcess {
    int32_t id = 0;
    QString name;
    std::optional<QUrl> bundleURL;
    ProcessAudioSourceType sourceType;

    static AudioProcess allSystemAudio() {
        return {0, QStringLiteral("All System Audio"), std::nullopt, ProcessAudioSourceType::systemWide()};
    }
};
