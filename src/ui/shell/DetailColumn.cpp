#include "DetailColumn.h"

#include "platform/MainThread.h"

#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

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
    m_tab = navigationState.selectedSidebarItem();
    // The first screen waits for the column's first showing; a tab chosen
    // before then is made at once.
    m_selection = navigationState.selectedSidebarItem.subscribe([this](Sidebar::NavigationItem tab) {
        if (m_screen ? tab != m_tab : m_subscribed)
            showTab(tab);
    });
    m_subscribed = true;
}

void DetailColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen, the costliest part of the window's content, is made on the
    // turn after the column and the sidebar were shown, so neither turn holds
    // the window for long.
    if (!m_screen && !std::exchange(m_firstScreenPosted, true))
        MainThread::post(this, [this] {
            if (!m_screen)
                showTab(m_tab);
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
