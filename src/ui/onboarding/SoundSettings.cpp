/*
 * Finds the first installed program from a fixed list of sound panels and starts it. Both
 * isAvailable and open go through installedPanel, which searches anew on each call.
 */
#include "SoundSettings.h"

#include <QList>
#include <QProcess>
#include <QStandardPaths>

namespace {

struct Panel {
    const char* program;
    QStringList arguments;
};

// The desktops' own sound panels first, then the stand-alone volume controls.
const QList<Panel>& panels() {
    // Order is preference: with systemsettings and pavucontrol both installed, systemsettings is
    // chosen.
    static const QList<Panel> list{
        {"gnome-control-center", {QStringLiteral("sound")}},
        {"budgie-control-center", {QStringLiteral("sound")}},
        {"systemsettings", {QStringLiteral("kcm_pulseaudio")}},
        {"systemsettings5", {QStringLiteral("kcm_pulseaudio")}},
        {"cinnamon-settings", {QStringLiteral("sound")}},
        {"mate-volume-control", {}},
        {"pavucontrol-qt", {}},
        {"pavucontrol", {}},
    };
    return list;
}

} // namespace

SoundSettings::SoundSettings(QStringList searchPaths) : m_searchPaths(std::move(searchPaths)) {}

const SoundSettings& SoundSettings::desktop() {
    static const SoundSettings settings;
    return settings;
}

std::optional<std::pair<QString, QStringList>> SoundSettings::installedPanel() const {
    for (const auto& panel : panels()) {
        // With no search paths given, Qt looks through the PATH of the environment. An empty
        // result means not found.
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(panel.program), m_searchPaths);
        if (!program.isEmpty())
            return std::pair{program, panel.arguments};
    }
    return std::nullopt;
}

bool SoundSettings::isAvailable() const {
    return installedPanel().has_value();
}

bool SoundSettings::open() const {
    const auto panel = installedPanel();
    // Without a panel nothing is started and the result is false. The program runs detached, so it
    // outlives this application.
    return panel && QProcess::startDetached(panel->first, panel->second);
}
