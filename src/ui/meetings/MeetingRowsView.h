#pragma once

#include <QListView>
#include <QUuid>

#include <optional>

class MeetingsListModel;
class QVariantAnimation;
class RecordingIndicatorDot;

// The scrolling list of meeting rows. It keeps no selection of its own: it
// reports clicks, double clicks and requests for a row's actions (its ellipsis
// button or its context menu) and paints what the model says. Hover fades in
// and out over 0.15 s; the recording dot pulses only while its row is on screen,
// and it tells when other rows may have come on screen. While it has the
// keyboard focus, the focus ring is on the focused row. Its selection model
// mirrors the model's selection and the focused row (its current row), which
// is what a screen reader follows; no key or click of its own changes them.
//
// Main thread only.
class MeetingRowsView : public QListView {
    Q_OBJECT
public:
    explicit MeetingRowsView(MeetingsListModel& model, QWidget* parent = nullptr);
    ~MeetingRowsView() override;

    MeetingsListModel& rows() const { return m_model; }
    // Scrolls as little as needed to show the row, over 0.12 s.
    void scrollRowIntoView(const QUuid& id);
    // The area of a meeting's row in viewport coordinates; empty when not listed.
    QRect rowRect(const QUuid& id) const;
    bool isRecordingDotRunning() const;
    // The rows on screen whose `flagRole` (a MeetingsListModel role) is true, top to bottom.
    QList<QUuid> rowsOnScreen(int flagRole);
    // Lays out rows now rather than on the next paint, so the scroll position
    // can be restored right after the rows change.
    void layOutRows() { executeDelayedItemsLayout(); }
    // The row the keyboard is at: the primary selected meeting.
    void setFocusedRow(const std::optional<QUuid>& id);

signals:
    void rowClicked(const QUuid& id, Qt::KeyboardModifiers modifiers);
    void rowDoubleClicked(const QUuid& id);
    void actionsRequested(const QUuid& id, const QPoint& globalPosition);
    // Other rows may be on screen: the list was scrolled, resized or shown.
    void rowsOnScreenChanged();
    // Tab or Shift+Tab brought the keyboard focus into the list.
    void tabbedInto();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::optional<QUuid> meetingAt(const QPoint& position) const;
    void setHovered(const std::optional<QUuid>& id);
    double hoverProgress(const QUuid& id) const;
    void updateRecordingDot();
    // The selection model takes the model's selection and the focused row.
    void mirrorSelection();
    void mirrorFocusedRow();

    MeetingsListModel& m_model;
    RecordingIndicatorDot* m_dot;
    // The row the pointer is over, fading in, and the one it left, fading out.
    std::optional<QUuid> m_hovered;
    std::optional<QUuid> m_leaving;
    double m_leavingFrom = 0.0;
    QVariantAnimation* m_hoverFade;
    QVariantAnimation* m_scroll;
    std::optional<QUuid> m_pressed;
    std::optional<QUuid> m_focusedRow;
    // The release that ends a double click is no click of its own.
    bool m_releaseEndsDoubleClick = false;
};
