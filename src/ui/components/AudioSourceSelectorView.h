#pragma once

#include "audio/AudioSource.h"
#include "platform/Subscription.h"

#include <QToolButton>

#include <functional>
#include <optional>

class AudioSourceManager;
class QAction;

// A pull-down button listing the manager's sources: all applications, the
// default browser (unless it is Chrome), each application and each input
// device. Choosing one reports it through onSelect (an empty source for the
// default browser); unsupported applications are shown but cannot be chosen.
// The menu is rebuilt whenever the manager changes. Main thread only.
class AudioSourceSelectorView : public QToolButton {
    Q_OBJECT
public:
    AudioSourceSelectorView(AudioSourceManager& audioManager,
                            std::function<void(const std::optional<AudioSource>&)> onSelect,
                            QWidget* parent = nullptr);

    void updateMenu();

private:
    void menuAction(QAction* item);

    AudioSourceManager& m_audioManager;
    std::function<void(const std::optional<AudioSource>&)> m_onSelect;
    Subscription m_subscription;
};
