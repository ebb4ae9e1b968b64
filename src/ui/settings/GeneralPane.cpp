#include "GeneralPane.h"

#include "SettingsSection.h"
#include "SettingsToggle.h"

#include "session/MeetingDetectionViewModel.h"

#include <QVBoxLayout>

GeneralPane::GeneralPane(MeetingDetectionViewModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* section = new SettingsSection(QStringLiteral("Meeting Detection"), this);
    section->setObjectName(QStringLiteral("meetingDetectionSection"));
    section->setFooter(QStringLiteral("BrindleQuorum watches the sources you enable and offers to start a recording "
                                      "when a meeting begins."));
    const struct {
        const char* title;
        const char* name;
        Published<bool>* flag;
    } rows[] = {
        {"Detect meetings automatically", "detectionToggle", &model.isEnabled},
        {"Calendar events", "calendarToggle", &model.detectCalendarEvents},
        {"Zoom meetings", "zoomToggle", &model.detectZoomMeetings},
        {"Microsoft Teams meetings", "teamsToggle", &model.detectTeamsMeetings},
        {"Google Meet meetings", "googleMeetToggle", &model.detectGoogleMeetings},
    };
    for (const auto& [title, name, flag] : rows) {
        auto* toggle = new SettingsToggle(QString::fromLatin1(title));
        toggle->setObjectName(QString::fromLatin1(name));
        section->content()->addWidget(SettingsSection::row(toggle->accessibleName(), toggle, section));
        connect(toggle, &SettingsToggle::clicked, this, [flag](bool on) { *flag = on; });
        m_toggles.push_back({toggle, flag});
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section);

    m_changes = model.subscribeWillChange([this] { m_refresh.schedule(); });
    refresh();
}

void GeneralPane::refresh() {
    const bool enabled = m_model.isEnabled();
    for (const auto& [toggle, flag] : m_toggles) {
        toggle->setChecked(flag->value());
        // The sources keep showing their values while detection is off.
        if (flag != &m_model.isEnabled)
            toggle->setEnabled(enabled);
    }
}
