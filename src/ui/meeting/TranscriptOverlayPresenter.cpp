/*
 * Keeps an open flag in step with a popup that is built at each opening and dropped at each
 * closing. setVisible() and the popup's own closing both pass through popupClosed(), which clears
 * the pointers and reports the change if the flag has not been turned yet.
 */
#include "TranscriptOverlayPresenter.h"

#include "TranscriptOverlayPopup.h"

TranscriptOverlayPresenter::TranscriptOverlayPresenter(QWidget& anchor, Pasteboard& pasteboard,
                                                       ContentSource content, QObject* parent)
    : QObject(parent), m_anchor(anchor), m_pasteboard(pasteboard), m_content(std::move(content)) {}

TranscriptOverlayPresenter::~TranscriptOverlayPresenter() {
    if (m_popup) {
        m_popup->disconnect(this);
        delete m_popup;
    }
}

void TranscriptOverlayPresenter::setVisible(bool visible) {
    if (visible == m_isVisible)
        return;
    // Turned before close(), which runs popupClosed() before it returns: that finds the flag
    // already false and does not send visibleChanged a second time.
    m_isVisible = visible;
    if (visible)
        open();
    else if (m_popup)
        m_popup->close();
    emit visibleChanged(visible);
}

void TranscriptOverlayPresenter::open() {
    m_overlay = new TranscriptOverlayView(m_pasteboard);
    m_overlay->setContent(m_content());
    m_popup = new TranscriptOverlayPopup(m_overlay, m_anchor);
    connect(m_overlay, &TranscriptOverlayView::doneClicked, this, [this] { setVisible(false); });
    connect(m_popup, &TranscriptOverlayPopup::closed, this, &TranscriptOverlayPresenter::popupClosed);
    m_popup->place();
    m_popup->show();
}

void TranscriptOverlayPresenter::refresh() {
    if (!m_overlay)
        return;
    const QSize before = m_overlay->sizeHint();
    m_overlay->setContent(m_content());
    // Placed again only for a new size, as when the first words replace the smaller empty box.
    if (m_overlay->sizeHint() != before)
        m_popup->place();
}

void TranscriptOverlayPresenter::popupClosed() {
    // Gone on the next turn: it may be closing from inside one of its own handlers.
    m_popup->deleteLater();
    // The deletion comes later, so the pointers are cleared by hand; until then refresh() would
    // still find an overlay.
    m_popup = nullptr;
    m_overlay = nullptr;
    if (m_isVisible) {
        m_isVisible = false;
        emit visibleChanged(false);
    }
}
