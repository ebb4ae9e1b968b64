#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// One of the desktop's settings panels, opened through the first of its
// programs that is installed. Nothing is installed for it; where none is
// found it cannot be opened. A plain value.
class DesktopSettingsPanel {
public:
    struct Program {
        QString name;
        QStringList arguments;
    };

    // Looks for the programs, in this order, in `searchPaths`, or in PATH when it is empty.
    explicit DesktopSettingsPanel(QList<Program> programs, QStringList searchPaths = {});

    // Where the user picks and unmutes the microphone and the output device:
    // the desktop's own sound panel or a PulseAudio volume control.
    static DesktopSettingsPanel sound(QStringList searchPaths = {});
    // Where the user allows the desktop's notifications.
    static DesktopSettingsPanel notifications(QStringList searchPaths = {});

    bool isAvailable() const;
    // Starts the panel; false when none is installed or it could not be started.
    bool open() const;

private:
    // The installed program's path and its arguments.
    std::optional<std::pair<QString, QStringList>> installedProgram() const;

    QList<Program> m_programs;
    QStringList m_searchPaths;
};
