#pragma once

#include "NotesTab.h"

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;

// The segmented switch of the meeting screen's tabs: one segment per offered
// tab, 260 pixels wide for two tabs and 340 otherwise. One Tab stop; Left and
// Right choose the neighbouring tab and keep the keyboard on the switch.
class NotesTabSwitch : public QWidget {
    Q_OBJECT
public:
    explicit NotesTabSwitch(QWidget* parent = nullptr);

    void setTabs(const QList<NotesTab>& tabs);
    void setSelectedTab(NotesTab tab);
    void restyle();

signals:
    // The user picked a segment.
    void tabSelected(NotesTab tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<NotesTab> m_tabs;
    std::optional<NotesTab> m_selected;
    QButtonGroup* m_group;
    QHBoxLayout* m_layout;
};
