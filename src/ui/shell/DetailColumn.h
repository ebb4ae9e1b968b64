#pragma once

#include "platform/Subscription.h"
#include "ui/navigation/NavigationState.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The main window's detail column: the screen of the selected tab. A tab's
// screen is made when the tab is selected and discarded when another is, so
// its view state does not survive a tab change. A screen that needs more room
// than the column has on a small display scrolls, rather than being cut off.
// Main thread only.
class QScrollArea;

class DetailColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumColumnWidth = 550;

    using TabFactory = std::function<QWidget*(Sidebar::NavigationItem tab, QWidget* parent)>;

    DetailColumn(NavigationState& navigationState, TabFactory makeTab, QWidget* parent = nullptr);

    QWidget* currentScreen() const { return m_screen; }
    Sidebar::NavigationItem currentTab() const { return m_tab; }

private:
    void showTab(Sidebar::NavigationItem tab);

    TabFactory m_makeTab;
    QScrollArea* m_scroll;
    Sidebar::NavigationItem m_tab = Sidebar::NavigationItem::meetings;
    QPointer<QWidget> m_screen;
    Subscription m_selection;
};
