#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

enum class AudioSourceType { process, inputDevice };

// A source a recording could be taken from. Equal when id and type are.
struct AudioSource {
    QString id;
    QString name;
    AudioSourceType type = AudioSourceType::process;
    std::optional<QUrl> bundleURL;
    uint32_t objectID = 0;
    bool isSupported = true;
    std::optional<QString> bundleIdentifier;

    // The source standing for all applications ("system-audio").
    static const AudioSource& allApplications();

    friend bool operator==(const AudioSource& a, const AudioSource& b) {
        return a.id == b.id && a.type == b.type;
    }
};

// The user's choice: no process means the default browser.
struct AudioSelections {
    std::optional<AudioSource> selectedProcess;
    std::optional<AudioSource> selectedInput;
};
