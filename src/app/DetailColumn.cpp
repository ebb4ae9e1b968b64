#include "DetailColumn.h"

#include <QVBoxLayout>

DetailColumn::DetailColumn(NavigationState& navigationState, TabFactory makeTab, QWidget* parent)
    : QWidget(parent), m_makeTab(std::move(makeTab)) {
    setMinimumWidth(minimumColumnWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_selection = navigationState.selectedSidebarItem.subscribe([this](Sidebar::NavigationItem tab) {
        if (!m_screen || tab != m_tab)
            showTab(tab);
    });
}

void DetailColumn::showTab(Sidebar::NavigationItem tab) {
    // The old screen may be the one whose action selected the tab: it goes at
    // once from view, and is deleted once that action has returned.
    if (m_screen) {
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_tab = tab;
    m_screen = m_makeTab(tab, this);
    layout()->addWidget(m_screen);
}
