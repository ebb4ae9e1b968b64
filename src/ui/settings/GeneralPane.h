#pragma once

#include "QueuedRefresh.h"

#include "platform/Published.h"

#include <QWidget>

#include <vector>

class MeetingDetectionViewModel;
class SettingsToggle;

// The settings' general pane: the "Meeting Detection" section, whose switch
// turns detection on (asking for the permissions it lacks) and whose four
// source switches, stored at once, can be changed only while detection is on.
// On a desktop that does not tell which window is in front, the sources that
// need it say so below their switches.
// Stays editable while recording. Main thread only.
class GeneralPane : public QWidget {
    Q_OBJECT
public:
    explicit GeneralPane(MeetingDetectionViewModel& model, QWidget* parent = nullptr);

private:
    struct Toggle {
        SettingsToggle* toggle;
        Published<bool>* flag;
    };

    void refresh();

    MeetingDetectionViewModel& m_model;
    std::vector<Toggle> m_toggles;
    QueuedRefresh m_refresh{this, [this] { refresh(); }};
    Subscription m_changes;
};
