/*
 * Builds one checkable segment per offered tab and reports the user's choice through tabSelected.
 * A segment's id in m_group is its index in m_tabs, and clicks, arrow keys and setSelectedTab()
 * all translate through that. The selection is remembered apart from the buttons, so it survives a
 * rebuild by setTabs().
 */
#include "NotesTabSwitch.h"

#include "ui/components/AccessibleRole.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>

#include <algorithm>

namespace {
// The corner of a segment, which the focus ring follows.
constexpr int segmentRadius = 5;
} // namespace

NotesTabSwitch::NotesTabSwitch(QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_layout(new QHBoxLayout(this)) {
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    m_group->setExclusive(true);
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("NotesTabSwitch"));
    AccessibleRole::set(*this, QAccessible::PageTabList);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        if (index >= 0 && index < m_tabs.size())
            emit tabSelected(m_tabs[index]);
    });
}

void NotesTabSwitch::setTabs(const QList<NotesTab>& tabs) {
    // An unchanged list keeps its buttons, so a caller may pass the tabs on each render without
    // the focused segment being destroyed.
    if (tabs == m_tabs)
        return;
    m_tabs = tabs;
    // buttons() returns a list of its own, so removing from the group does not disturb the loop.
    for (auto* button : m_group->buttons()) {
        m_group->removeButton(button);
        delete button;
    }
    for (int i = 0; i < tabs.size(); ++i) {
        auto* segment = new PageTabButton(NotesTabs::rawValue(tabs[i]), this);
        segment->setCursor(Qt::PointingHandCursor);
        FocusRingOverlay::attach(segment, segmentRadius);
        segment->installEventFilter(this);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(segment, i);
        m_layout->addWidget(segment);
    }
    setFixedWidth(tabs.size() == 2 ? 260 : 340);
    // The new segments start unchecked, so the remembered tab is checked again if it is still
    // offered.
    if (m_selected)
        setSelectedTab(*m_selected);
    restyle();
}

void NotesTabSwitch::setSelectedTab(NotesTab tab) {
    m_selected = tab;
    const auto index = m_tabs.indexOf(tab);
    // A tab that is not offered has index -1, for which the group has no button; it stays
    // remembered for a later setTabs(). Checking by code does not emit idClicked, so no
    // tabSelected follows.
    if (auto* segment = m_group->button(int(index)))
        segment->setChecked(true);
}

void NotesTabSwitch::restyle() {
    QColor track = Color::secondaryText();
    track.setAlphaF(0.15);
    // The first arg() fills %1 to %4 and leaves %5 for the second, which takes the radius.
    setStyleSheet(QStringLiteral("#NotesTabSwitch { background: %1; border-radius: 7px; }"
                                 "QPushButton { border: none; outline: none; border-radius: %5px; padding: 3px 8px; color: %2;"
                                 " background: transparent; font-size: 12px; }"
                                 "QPushButton:checked { background: %3; color: %4; font-weight: 600; }")
                      .arg(Color::css(track), Color::css(Color::secondaryText()),
                           Color::css(Color::controlBackground()), Color::css(Color::primaryText()))
                      .arg(segmentRadius));
}

bool NotesTabSwitch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right)
        return QWidget::eventFilter(watched, event);
    const int index = m_group->id(qobject_cast<QAbstractButton*>(watched));
    // Clamping stops at the ends instead of wrapping: with three tabs, Right on index 2 gives 3,
    // clamped to 2, so nothing is clicked, though the key is still consumed.
    const int next = std::clamp(index + (key == Qt::Key_Right ? 1 : -1), 0, int(m_tabs.size()) - 1);
    if (auto* segment = m_group->button(next); segment && next != index) {
        // The focus moves before the click, so whoever handles tabSelected already finds the
        // keyboard on the new segment.
        segment->setFocus(key == Qt::Key_Right ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        segment->click();
    }
    return true;
}
