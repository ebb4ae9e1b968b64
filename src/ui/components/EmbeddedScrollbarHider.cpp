/*
 * Searches outwards from a widget for scroll areas and switches their bars off. The work is put
 * off to the event loop, so that widgets added beside the helper in the same turn are found too.
 */
#include "EmbeddedScrollbarHider.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QTimer>

namespace {
// The scroll areas of `widget`'s subtree, depth first, `widget` itself first.
void collectScrollAreas(QWidget* widget, QList<QAbstractScrollArea*>& found) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        found.append(area);
    for (auto* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        collectScrollAreas(child, found);
}
} // namespace

EmbeddedScrollbarHider::EmbeddedScrollbarHider(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    refresh();
}

void EmbeddedScrollbarHider::refresh() {
    // With the helper as context, the pending call is dropped if the helper is destroyed first.
    QTimer::singleShot(0, this, [this] { hideScrollbars(this); });
}

int EmbeddedScrollbarHider::hideScrollbars(QWidget* start) {
    // The helper has no children of its own to find, so the search normally gets its first result
    // from a parent, whose subtree includes the helper's siblings.
    for (QWidget* current = start; current; current = current->parentWidget()) {
        QList<QAbstractScrollArea*> areas;
        collectScrollAreas(current, areas);
        if (areas.isEmpty())
            continue;
        for (auto* area : areas) {
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        // Stops at the first level with a result, which leaves areas further out untouched.
        return int(areas.size());
    }
    return 0;
}

bool EmbeddedScrollbarHider::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        refresh();
    return QWidget::event(event);
}
