#pragma once

#include <QWidget>

class RecordingManager;

// The settings screen: a column of panes and the selected pane.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(RecordingManager& recordingManager, QWidget* parent = nullptr);
};
