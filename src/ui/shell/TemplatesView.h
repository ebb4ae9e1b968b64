#pragma once

#include <QWidget>

class RecordingManager;
template <class T> class Published;

// The Templates tab: a placeholder screen with its title, centred.
class TemplatesView : public QWidget {
    Q_OBJECT
public:
    TemplatesView(RecordingManager& recordingManager, Published<bool>& showRecordingError, QWidget* parent = nullptr);
};
