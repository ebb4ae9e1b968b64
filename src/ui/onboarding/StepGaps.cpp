/*
 * Tightens the spacing of the followed step's box layout when the scroll area's content is taller
 * than its viewport, and widens it again once there is room. follow() records the starting spacing
 * as the widest and fits once; after that eventFilter() refits on a viewport resize or on a layout
 * request from the step or the content. fit() reckons from the widest spacing each time, so one
 * result does not build on the last.
 */
#include "StepGaps.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollArea>

#include <algorithm>

StepGaps::StepGaps(QScrollArea& area) : QObject(&area), m_area(area) {
    area.viewport()->installEventFilter(this);
}

void StepGaps::follow(QWidget* step) {
    m_step = step;
    m_layout = step ? qobject_cast<QBoxLayout*>(step->layout()) : nullptr;
    if (!m_layout)
        return;
    m_widest = m_layout->spacing();
    // A part shown, hidden or grown changes what the step needs.
    step->installEventFilter(this);
    if (QWidget* content = m_area.widget())
        content->installEventFilter(this);
    fit();
}

int StepGaps::gap() const {
    return m_step && m_layout ? m_layout->spacing() : -1;
}

bool StepGaps::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_area.viewport() && event->type() == QEvent::Resize) ||
        ((watched == m_step || watched == m_area.widget()) && event->type() == QEvent::LayoutRequest))
        fit();
    return QObject::eventFilter(watched, event);
}

int StepGaps::gapCount() const {
    int parts = 0;
    for (int index = 0; index < m_layout->count(); ++index)
        if (!m_layout->itemAt(index)->isEmpty())
            ++parts;
    return std::max(0, parts - 1);
}

void StepGaps::fit() {
    QWidget* content = m_area.widget();
    if (!m_step || !m_layout || !content)
        return;
    const int gaps = gapCount();
    const int width = m_area.viewport()->width();
    // As the scroll area measures it before it shows its bar.
    const int needed = std::max(content->minimumSizeHint().height(),
                                content->hasHeightForWidth() ? content->heightForWidth(width)
                                                             : content->sizeHint().height());
    // What the step needs with its widest gaps, measured with the ones it has.
    const int over = needed + (m_widest - m_layout->spacing()) * gaps - m_area.viewport()->height();
    const int narrowest = m_widest / 3;
    // The shortfall per gap is rounded up. With a widest gap of 30, 4 gaps and 50 pixels too many,
    // 30 - (50 + 3) / 4 gives 17; with 100 too many it would give 5, and the floor of 10 holds.
    const int wanted = over <= 0 || gaps == 0 ? m_widest
                                               : std::max(narrowest, m_widest - (over + gaps - 1) / gaps);
    // Setting the spacing invalidates the layout and so brings another layout request; an
    // unchanged value is left alone to let that settle.
    if (wanted != m_layout->spacing())
        m_layout->setSpacing(wanted);
}
