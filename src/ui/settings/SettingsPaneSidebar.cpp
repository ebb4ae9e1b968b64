/*
 * Stacks one button per pane and keeps only the selected pane's button checked. A click first
 * updates the selection and then emits paneSelected(), so a listener already finds the new pane in
 * selectedPane(). The buttons are kept in the order of SettingsPanes::all(), and button() relies
 * on that to find one by index.
 */
#include "SettingsPaneSidebar.h"

#include "SettingsPaneSidebarButton.h"

#include "ui/components/Color.h"
#include "ui/components/AccessibleRole.h"

#include <QPainter>
#include <QVBoxLayout>

SettingsPaneSidebar::SettingsPaneSidebar(QWidget* parent) : QWidget(parent) {
    setFixedWidth(248);
    AccessibleRole::set(*this, QAccessible::PageTabList);
    auto* layout = new QVBoxLayout(this);
    // The window has no toolbar above the sidebar, so the first pane keeps a margin on top too.
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(4);
    for (const auto pane : SettingsPanes::all()) {
        auto* button = new SettingsPaneSidebarButton(pane, this);
        button->setObjectName(SettingsPanes::rawValue(pane));
        connect(button, &QAbstractButton::clicked, this, [this, pane] {
            setSelectedPane(pane);
            emit paneSelected(pane);
        });
        layout->addWidget(button);
        m_buttons.append(button);
    }
    // Takes up the spare height, so the buttons stay together at the top.
    layout->addStretch(1);
    // Checks the button of the initial pane; no button is checked before this.
    setSelectedPane(m_selected);
}

void SettingsPaneSidebar::setSelectedPane(SettingsPane pane) {
    m_selected = pane;
    for (auto* button : m_buttons)
        button->setChecked(button->pane() == pane);
}

SettingsPaneSidebarButton* SettingsPaneSidebar::button(SettingsPane pane) const {
    // value() returns a null pointer for an index outside the list.
    return m_buttons.value(SettingsPanes::all().indexOf(pane));
}

void SettingsPaneSidebar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Color::secondaryBackground());
}
