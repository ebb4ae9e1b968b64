#pragma once

#include "SettingsPane.h"

#include <QList>
#include <QWidget>

class SettingsPaneSidebarButton;

// The column of pane buttons on the left of the settings screen, 248 wide, in
// pane order. Clicking a pane selects it and says so.
class SettingsPaneSidebar : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPaneSidebar(QWidget* parent = nullptr);

    SettingsPane selectedPane() const { return m_selected; }
    // Shows the selection without announcing it.
    void setSelectedPane(SettingsPane pane);
    SettingsPaneSidebarButton* button(SettingsPane pane) const;

signals:
    void paneSelected(SettingsPane pane);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<SettingsPaneSidebarButton*> m_buttons;
    SettingsPane m_selected = SettingsPane::general;
};
