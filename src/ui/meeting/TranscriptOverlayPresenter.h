#pragma once

#include "TranscriptOverlayView.h"
#include "TranscriptOverlayPopup.h"

#include <QObject>
#include <QPointer>

#include <functional>

class Pasteboard;

// Shows the live transcript overlay in a popup at its anchor and owns whether
// it is open. Each opening makes a new overlay, so it opens at the end with
// following on and "Latest" hidden; closing destroys it. However the popup
// closes (Done, a click outside, Escape), the open flag turns false, so the
// next press of the anchor opens it again.
//
// Main thread only.
class TranscriptOverlayPresenter : public QObject {
    Q_OBJECT
public:
    using ContentSource = std::function<TranscriptOverlayView::Content()>;

    // `content` is asked for what to show each time the overlay opens or is refreshed.
    TranscriptOverlayPresenter(QWidget& anchor, Pasteboard& pasteboard, ContentSource content,
                               QObject* parent = nullptr);
    ~TranscriptOverlayPresenter() override;

    bool isVisible() const { return m_isVisible; }
    void setVisible(bool visible);
    void toggle() { setVisible(!m_isVisible); }
    // Hands the open overlay what it shows now.
    void refresh();

    // While open.
    TranscriptOverlayView* overlay() const { return m_overlay; }
    TranscriptOverlayPopup* popup() const { return m_popup; }

signals:
    void visibleChanged(bool visible);

private:
    void open();
    void popupClosed();

    QWidget& m_anchor;
    Pasteboard& m_pasteboard;
    ContentSource m_content;
    bool m_isVisible = false;
    QPointer<TranscriptOverlayPopup> m_popup;
    QPointer<TranscriptOverlayView> m_overlay;
};
