#pragma once

#include "SidebarCard.h"

class NavigationState;
class NotificationCenter;
class QLabel;
class QPushButton;
class UserDefaults;

// The sidebar's card for an LM Studio that did not answer: "LM Studio
// unavailable", the issue as plain text, and "Open AI Settings", which opens
// the Settings tab on the AI pane. Main thread only.
class SidebarLMStudioWarning : public SidebarCard {
    Q_OBJECT
public:
    // The pane is asked for through `defaults` and `commandBus`.
    SidebarLMStudioWarning(NavigationState& navigationState, UserDefaults& defaults, NotificationCenter& commandBus,
                           QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    void openAISettings();

protected:
    QColor borderColor() const override;

private:
    void restyle();

    NavigationState& m_navigationState;
    UserDefaults& m_defaults;
    NotificationCenter& m_commandBus;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_open;
};
