/*
 * Opens a desktop settings panel by trying a ranked list of programs. The two factories differ
 * only in their lists; the availability check and the opening both go through the same search, so
 * they follow the same ranking. Nothing found is remembered, so each call sees the programs
 * installed at that moment.
 */
#include "DesktopSettingsPanel.h"

#include <QProcess>
#include <QStandardPaths>

DesktopSettingsPanel::DesktopSettingsPanel(QList<Program> programs, QStringList searchPaths)
    : m_programs(std::move(programs)), m_searchPaths(std::move(searchPaths)) {}

DesktopSettingsPanel DesktopSettingsPanel::sound(QStringList searchPaths) {
    // The desktops' own sound panels first, then the stand-alone volume controls.
    return DesktopSettingsPanel({{QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
                                 {QStringLiteral("budgie-control-center"), {QStringLiteral("sound")}},
                                 {QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}},
                                 {QStringLiteral("systemsettings5"), {QStringLiteral("kcm_pulseaudio")}},
                                 {QStringLiteral("cinnamon-settings"), {QStringLiteral("sound")}},
                                 {QStringLiteral("mate-volume-control"), {}},
                                 {QStringLiteral("pavucontrol-qt"), {}},
                                 {QStringLiteral("pavucontrol"), {}}},
                                std::move(searchPaths));
}

DesktopSettingsPanel DesktopSettingsPanel::notifications(QStringList searchPaths) {
    // Order decides when several are installed: the first one found wins, even if another desktop
    // is running.
    return DesktopSettingsPanel({{QStringLiteral("gnome-control-center"), {QStringLiteral("notifications")}},
                                 {QStringLiteral("systemsettings"), {QStringLiteral("kcm_notifications")}},
                                 {QStringLiteral("xfce4-notifyd-config"), {}}},
                                std::move(searchPaths));
}

std::optional<std::pair<QString, QStringList>> DesktopSettingsPanel::installedProgram() const {
    for (const auto& program : m_programs) {
        // Gives the full path, or an empty string when the program is not found; the arguments
        // stay paired with the program they were written for.
        const QString path = QStandardPaths::findExecutable(program.name, m_searchPaths);
        if (!path.isEmpty())
            return std::pair{path, program.arguments};
    }
    return std::nullopt;
}

bool DesktopSettingsPanel::isAvailable() const {
    return installedProgram().has_value();
}

bool DesktopSettingsPanel::open() const {
    // Searches again rather than relying on an earlier isAvailable(), so callers need not ask
    // first. The detached program keeps running after this process ends.
    const auto program = installedProgram();
    return program && QProcess::startDetached(program->first, program->second);
}
