#pragma once

class QAbstractScrollArea;

// Hides a scroll area's scroll bars for good; it still scrolls with the wheel,
// the keys and the touchpad. Stands in for the shared control until it lands.
namespace InterimEmbeddedScrollbarHider {
void hideScrollbars(QAbstractScrollArea& area);
}
