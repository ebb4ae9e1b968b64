#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The desktop's sound settings, where the user picks and unmutes the
// microphone and the output device: the desktop's own settings panel or a
// PulseAudio volume control, the first one installed. Nothing is installed for
// it; where none is found it cannot be opened.
class SoundSettings {
public:
    // Looks for the programs in `searchPaths`, or in PATH when it is empty.
    explicit SoundSettings(QStringList searchPaths = {});

    // The settings of this desktop, looked up in PATH.
    static const SoundSettings& desktop();

    bool isAvailable() const;
    // Starts the settings; false when none is installed or it could not be started.
    bool open() const;

private:
    // The program and its arguments.
    std::optional<std::pair<QString, QStringList>> installedPanel() const;

    QStringList m_searchPaths;
};
