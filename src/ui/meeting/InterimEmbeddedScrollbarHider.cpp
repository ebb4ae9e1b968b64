/*
 * Works through the area's own scroll bar policies, so calling it again on the same area changes
 * nothing.
 */
#include "InterimEmbeddedScrollbarHider.h"

#include <QAbstractScrollArea>

namespace InterimEmbeddedScrollbarHider {
void hideScrollbars(QAbstractScrollArea& area) {
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
} // namespace InterimEmbeddedScrollbarHider
