#pragma once

#include <QWidget>

// An invisible helper placed beside a view that embeds scroll areas its owner
// cannot configure (the notes editor's). Shortly after it is created, each time
// it is shown or moved to another parent, and on every refresh(), it climbs
// from itself to the nearest ancestor whose subtree holds scroll areas and
// turns off both scroll bars of each of them. Scroll areas outside that
// ancestor are left alone. Main thread only.
class EmbeddedScrollbarHider : public QWidget {
    Q_OBJECT
public:
    explicit EmbeddedScrollbarHider(QWidget* parent = nullptr);

    // Schedules a pass on the next turn of the event loop.
    void refresh();
    // One pass now, starting from `start`; returns how many scroll areas it treated.
    static int hideScrollbars(QWidget* start);

protected:
    bool event(QEvent* event) override;
};
