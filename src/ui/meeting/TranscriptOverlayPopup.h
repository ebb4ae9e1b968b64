#pragma once

#include <QPointer>
#include <QWidget>

class QPainterPath;
class TranscriptOverlayView;

// The window the live transcript opens in: a popup beside its anchor (the
// floating bar's transcript button) with an arrow pointing at the anchor. It
// opens below the anchor when the whole overlay fits there; otherwise, as
// under a bar at the bottom of the window, above it, made shorter when the
// screen has not the room, so that it never covers the bar nor leaves the
// screen. A click outside, Escape or Ctrl+T closes it; a click on the anchor
// only closes it, and is not handed on to open it again.
//
// Main thread only.
class TranscriptOverlayPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int arrowHeight = 8;

    // Takes `content` into the popup; the popup is a child window of `anchor`
    // and goes with it.
    TranscriptOverlayPopup(TranscriptOverlayView* content, QWidget& anchor);

    // Sizes the popup to its content and the room beside the anchor, and puts it there.
    void place();
    bool opensUpward() const { return m_upward; }

signals:
    // The popup was closed, by the user or by its owner.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPainterPath outline() const;

    QPointer<QWidget> m_anchor;
    TranscriptOverlayView* m_content;
    bool m_upward = false;
    // Where the arrow's tip sits across the popup.
    int m_arrowX = 0;
};
