#pragma once

#include "SettingsPane.h"

#include "platform/Published.h"

#include <QWidget>

class SettingsLockNotice;

// A pane whose settings are not built yet: its title and subtitle, and the
// lock notice while a recording runs when the pane is one that locks.
class PlaceholderPane : public QWidget {
    Q_OBJECT
public:
    PlaceholderPane(SettingsPane pane, Published<bool>& isRecording, QWidget* parent = nullptr);

private:
    SettingsLockNotice* m_lockNotice = nullptr;
    Subscription m_recording;
};
