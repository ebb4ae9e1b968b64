#include "DetailColumn.h"

#include <QScrollArea>
#include <QVBoxLayout>

DetailColumn::DetailColumn(NavigationState& navigationState, TabFactory makeTab, QWidget* parent)
    : QWidget(parent), m_makeTab(std::move(makeTab)), m_scroll(new QScrollArea(this)) {
    setMinimumWidth(minimumColumnWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setObjectName(QStringLiteral("DetailScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The column itself never takes the keyboard; the screen in it does.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    m_selection = navigationState.selectedSidebarItem.subscribe([this](Sidebar::NavigationItem tab) {
        if (!m_screen || tab != m_tab)
            showTab(tab);
    });
}

void DetailColumn::showTab(Sidebar::NavigationItem tab) {
    // The old screen may be the one whose action selected the tab: it goes at
    // once from view, and is deleted once that action has returned.
    if (m_screen) {
        m_scroll->takeWidget();
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_tab = tab;
    m_screen = m_makeTab(tab, this);
    m_scroll->setWidget(m_screen);
    // The screen paints its own background, as it did before it scrolled.
    m_screen->setAutoFillBackground(false);
}
