/*
 * Builds one switch per detection flag from a table and ties each to its flag in the view model. A
 * click writes the flag directly; a change in the model schedules refresh(), which copies the
 * flags back to the switches. The pane keeps pointers to the model's flags, so the model must
 * outlive it.
 */
#include "GeneralPane.h"

#include "SettingsSection.h"
#include "SettingsStyle.h"
#include "SettingsToggle.h"

#include "session/MeetingDetectionService.h"
#include "session/MeetingDetectionViewModel.h"

#include <QLabel>
#include <QVBoxLayout>

GeneralPane::GeneralPane(MeetingDetectionViewModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* section = new SettingsSection(QStringLiteral("Meeting Detection"), this);
    section->setObjectName(QStringLiteral("meetingDetectionSection"));
    section->setFooter(QStringLiteral("BrindleQuorum watches the sources you enable and offers to start a recording "
                                      "when a meeting begins."));
    // Teams and Google Meet are told by the window in front (MeetingDetectionRules);
    // a Zoom meeting also by its own process.
    const struct {
        // Serves as the row's label and, through the switch, as its accessible name.
        const char* title;
        const char* name;
        // Points into the model, not into this table, so it stays valid for the click handlers and
        // m_toggles after the constructor returns.
        Published<bool>* flag;
        // Null for a source that can be detected without knowing the front window.
        const char* withoutFrontWindow;
    } rows[] = {
        {"Detect meetings automatically", "detectionToggle", &model.isEnabled, nullptr},
        {"Calendar events", "calendarToggle", &model.detectCalendarEvents, nullptr},
        {"Zoom meetings", "zoomToggle", &model.detectZoomMeetings, nullptr},
        {"Microsoft Teams meetings", "teamsToggle", &model.detectTeamsMeetings,
         "Not watched on this desktop: a Teams meeting is recognised by the Teams window in front, and this desktop "
         "does not tell other programs which window is in front."},
        {"Google Meet meetings", "googleMeetToggle", &model.detectGoogleMeetings,
         "Not watched on this desktop: a Google Meet meeting is recognised by the browser window in front, and this "
         "desktop does not tell other programs which window is in front."},
    };
    // Asked once, so the notes below stay as they are for the pane's lifetime.
    const bool frontWindowReadable = model.detectionService.canReadFrontmostApplication();
    for (const auto& [title, name, flag, withoutFrontWindow] : rows) {
        auto* toggle = new SettingsToggle(QString::fromLatin1(title));
        toggle->setObjectName(QString::fromLatin1(name));
        section->content()->addWidget(SettingsSection::row(toggle->accessibleName(), toggle, section));
        // Where the front window cannot be read, "teamsToggle" gets a label named
        // "teamsToggleUnwatched", whose text is also the switch's accessible description;
        // "zoomToggle" gets none. The switch itself stays usable.
        if (withoutFrontWindow && !frontWindowReadable) {
            auto* why = SettingsStyle::secondaryLabel(QString::fromLatin1(withoutFrontWindow), section);
            why->setObjectName(QString::fromLatin1(name) + QStringLiteral("Unwatched"));
            toggle->setAccessibleDescription(why->text());
            section->content()->addWidget(why);
        }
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
