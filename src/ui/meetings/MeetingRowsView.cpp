/*
 * Shows the model's meeting rows and turns mouse input into signals, leaving it to the receiver to
 * change the selection. Hover, press and focus are kept as meeting ids and looked up as rows when
 * needed, so they survive a model reset that renumbers the rows. One animation fades the hover,
 * another scrolls. Model resets and selection changes are copied into Qt's selection model, while
 * model changes, scrolling, resizing, showing and hiding recheck whether the recording dot should
 * run.
 */
#include "MeetingRowsView.h"

#include "MeetingsListDelegate.h"
#include "MeetingsListModel.h"
#include "RecordingIndicatorDot.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>

MeetingRowsView::MeetingRowsView(MeetingsListModel& model, QWidget* parent)
    : QListView(parent), m_model(model), m_dot(new RecordingIndicatorDot(this)),
      m_hoverFade(new QVariantAnimation(this)), m_scroll(new QVariantAnimation(this)) {
    setModel(&model);
    // The delegate asks for hover and focus through these callbacks, so a change of either needs
    // only a repaint of the viewport.
    setItemDelegate(new MeetingsListDelegate([this](const QUuid& id) { return hoverProgress(id); },
                                             [this](const QUuid& id) { return hasFocus() && m_focusedRow == id; },
                                             *m_dot, this));
    // Selected and current rows are only told to a screen reader: the delegate
    // paints the model's selection, and the scrolling to a row is animated.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAutoScroll(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The bar is hidden but still holds the scroll position, which the scrolling code reads and
    // sets.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and hover would not follow
    // the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));

    m_hoverFade->setDuration(150);
    m_hoverFade->setEasingCurve(QEasingCurve::InOutQuad);
    m_hoverFade->setStartValue(0.0);
    m_hoverFade->setEndValue(1.0);
    // The update overload without arguments repaints the whole viewport, which covers both the row
    // fading in and the one fading out.
    connect(m_hoverFade, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // finished is emitted when the fade reaches its end, not when stop() cuts it short, so the
    // restart in setHovered keeps the row it has just put in m_leaving.
    connect(m_hoverFade, &QVariantAnimation::finished, this, [this] { m_leaving.reset(); });

    m_scroll->setDuration(120);
    m_scroll->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });

    connect(m_dot, &RecordingIndicatorDot::tick, this, [this] {
        if (const auto id = m_model.activeRecordingId())
            viewport()->update(rowRect(*id));
    });
    connect(&model, &QAbstractItemModel::modelReset, this, &MeetingRowsView::updateRecordingDot);
    connect(&model, &QAbstractItemModel::dataChanged, this, &MeetingRowsView::updateRecordingDot);
    // A reset empties Qt's selection model, so both parts are copied again. Qt's own handlers were
    // connected by setModel above and therefore run first.
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        mirrorSelection();
        mirrorFocusedRow();
    });
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(MeetingsListModel::SelectedRole))
                    mirrorSelection();
            });
}

MeetingRowsView::~MeetingRowsView() = default;

void MeetingRowsView::setFocusedRow(const std::optional<QUuid>& id) {
    if (id == m_focusedRow)
        return;
    m_focusedRow = id;
    mirrorFocusedRow();
    viewport()->update();
}

void MeetingRowsView::mirrorFocusedRow() {
    // Without a focused row the first meeting is current, so that the keyboard
    // coming into the list is never reported at a day's header.
    int row = m_focusedRow ? m_model.rowOf(*m_focusedRow) : -1;
    // Also runs when the focused meeting is no longer listed. With a header at row 0 and meetings
    // after it, row 1 becomes current; with no meeting at all, row stays -1 and the current index
    // is cleared.
    for (int first = 0; row < 0 && first < m_model.rowCount(); ++first) {
        if (m_model.kind(first) != MeetingsListModel::RowKind::header)
            row = first;
    }
    // NoUpdate moves the current row without touching the selected ones.
    selectionModel()->setCurrentIndex(row < 0 ? QModelIndex() : m_model.index(row), QItemSelectionModel::NoUpdate);
}

void MeetingRowsView::mirrorSelection() {
    QList<int> rows;
    for (const QUuid& id : m_model.selectedIds()) {
        // Selected meetings that are not listed have a negative row and are left out.
        if (const int row = m_model.rowOf(id); row >= 0)
            rows.append(row);
    }
    // The search for runs below compares neighbours, so it needs ascending rows.
    std::sort(rows.begin(), rows.end());
    const auto onlyHeadersBetween = [this](int above, int below) {
        for (int row = above + 1; row < below; ++row) {
            if (m_model.kind(row) != MeetingsListModel::RowKind::header)
                return false;
        }
        return true;
    };
    // Runs of rows, across the headers between them (which are never
    // selected), so that selecting all stays one range however many there are.
    QItemSelection selection;
    // With headers at rows 0 and 3 and meetings at 1, 2, 4 and 5, selecting 1, 2 and 4 gives one
    // range from 1 to 4. Selecting only 1 and 4 gives two, because the unselected meeting at 2
    // lies between them.
    for (qsizetype first = 0; first < rows.size();) {
        qsizetype last = first;
        while (last + 1 < rows.size() && onlyHeadersBetween(rows[last], rows[last + 1]))
            ++last;
        selection.select(m_model.index(rows[first]), m_model.index(rows[last]));
        first = last + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void MeetingRowsView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    viewport()->update();
    // Focus gained by a click or from code is not reported.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        emit tabbedInto();
}

void MeetingRowsView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    viewport()->update();
}

QRect MeetingRowsView::rowRect(const QUuid& id) const {
    const int row = m_model.rowOf(id);
    // An unlisted meeting gives an empty rectangle, which intersects nothing, so callers need no
    // check of their own.
    return row < 0 ? QRect() : visualRect(m_model.index(row));
}

bool MeetingRowsView::isRecordingDotRunning() const {
    return m_dot->isRunning();
}

void MeetingRowsView::scrollRowIntoView(const QUuid& id) {
    // The layout may still be pending after a model change.
    executeDelayedItemsLayout();
    const QRect rect = rowRect(id);
    if (rect.isEmpty())
        return;
    auto* bar = verticalScrollBar();
    int target = bar->value();
    const QRect visible = viewport()->rect();
    // Row rectangles are relative to the viewport, so the overshoot is the distance to scroll. In
    // a viewport 400 high, whose bottom is 399, a row ending at 430 adds 31; a row starting at -20
    // takes off 20.
    if (rect.top() < visible.top())
        target += rect.top() - visible.top();
    else if (rect.bottom() > visible.bottom())
        target += rect.bottom() - visible.bottom();
    // Keeps the target within the bar's reach, so the test below also catches a scroll that could
    // not move anything.
    target = std::clamp(target, bar->minimum(), bar->maximum());
    if (target == bar->value())
        return;
    // start() does nothing on a running animation, so an earlier scroll is stopped and the new one
    // sets out from the present position.
    m_scroll->stop();
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

QList<QUuid> MeetingRowsView::rowsOnScreen(int flagRole) {
    executeDelayedItemsLayout();
    QList<QUuid> ids;
    const QRect visible = viewport()->rect();
    const QModelIndex top = indexAt(visible.topLeft());
    // If no row lies at the top left corner the walk starts at row 0, and the intersection test
    // drops rows above the viewport.
    for (int row = top.isValid() ? top.row() : 0; row < m_model.rowCount(); ++row) {
        const QModelIndex index = m_model.index(row);
        const QRect rect = visualRect(index);
        if (rect.top() > visible.bottom())
            break;
        if (rect.intersects(visible) && index.data(flagRole).toBool())
            ids.append(m_model.idAt(row));
    }
    return ids;
}

std::optional<QUuid> MeetingRowsView::meetingAt(const QPoint& position) const {
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || m_model.kind(index.row()) == MeetingsListModel::RowKind::header)
        return std::nullopt;
    return m_model.idAt(index.row());
}

double MeetingRowsView::hoverProgress(const QUuid& id) const {
    // A fade that is not running counts as complete: the hovered row is at 1 and a row that was
    // left is at 0.
    const double progress = m_hoverFade->state() == QAbstractAnimation::Running
                                ? m_hoverFade->currentValue().toDouble()
                                : 1.0;
    // Tested first because a row left for empty space and entered again can be in both m_hovered
    // and m_leaving.
    if (m_hovered == id)
        return progress;
    if (m_leaving == id)
        return m_leavingFrom * (1.0 - progress);
    return 0.0;
}

void MeetingRowsView::setHovered(const std::optional<QUuid>& id) {
    if (m_hovered == id)
        return;
    if (m_hovered) {
        // Read before m_hovered changes and the fade restarts, since hoverProgress depends on
        // both. A row left at 0.4 fades out from 0.4, and is at 0.2 when progress is 0.5, rather
        // than jumping to full first.
        m_leavingFrom = hoverProgress(*m_hovered);
        m_leaving = m_hovered;
    }
    m_hovered = id;
    m_hoverFade->stop();
    m_hoverFade->start();
}

void MeetingRowsView::mouseMoveEvent(QMouseEvent* event) {
    setHovered(meetingAt(event->position().toPoint()));
}

void MeetingRowsView::leaveEvent(QEvent* event) {
    setHovered(std::nullopt);
    QListView::leaveEvent(event);
}

// QListView's handler is not called, because it would change the selection itself. A press is only
// remembered here; the release decides whether it was a click.
void MeetingRowsView::mousePressEvent(QMouseEvent* event) {
    m_pressed.reset();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    const auto id = meetingAt(position);
    if (!id)
        return;
    const QRect button = MeetingsListDelegate::actionsButtonRect(rowRect(*id));
    // The button counts only on the hovered row. Since m_pressed is still empty here, the release
    // that follows is not reported as a row click.
    if (m_hovered == id && button.contains(position)) {
        emit actionsRequested(*id, viewport()->mapToGlobal(button.bottomLeft() + QPoint(0, 4)));
        return;
    }
    m_pressed = id;
}

void MeetingRowsView::mouseReleaseEvent(QMouseEvent* event) {
    // Both values are taken and cleared on every release, before any early return, so none is left
    // over for the next click.
    const bool endsDoubleClick = std::exchange(m_releaseEndsDoubleClick, false);
    const auto pressed = std::exchange(m_pressed, std::nullopt);
    if (event->button() != Qt::LeftButton || endsDoubleClick || !pressed)
        return;
    // Letting go over another meeting, a header or empty space cancels the click.
    if (meetingAt(event->position().toPoint()) == pressed)
        emit rowClicked(*pressed, event->modifiers());
}

void MeetingRowsView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const auto id = meetingAt(event->position().toPoint());
    if (!id)
        return;
    // Qt sends press, release, double click, release, so a double click on a row emits rowClicked
    // once and then rowDoubleClicked.
    m_releaseEndsDoubleClick = true;
    emit rowDoubleClicked(*id);
}

void MeetingRowsView::contextMenuEvent(QContextMenuEvent* event) {
    if (const auto id = meetingAt(event->pos()))
        emit actionsRequested(*id, event->globalPos());
}

void MeetingRowsView::keyPressEvent(QKeyEvent* event) {
    // The list's own keys (MeetingsListKeyboard) move the selection; what else
    // reaches the rows only scrolls them, as a plain scroll area does.
    if (event->modifiers() == Qt::NoModifier && (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        verticalScrollBar()->triggerAction(event->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                                          : QAbstractSlider::SliderToMaximum);
        return;
    }
    // Skips QListView's handler on purpose, as that would move the current row and the selection.
    QAbstractScrollArea::keyPressEvent(event);
}

void MeetingRowsView::keyboardSearch(const QString&) {
    // Typing does not jump between rows: the list's keys are its own.
}

void MeetingRowsView::scrollContentsBy(int dx, int dy) {
    // The base class moves the rows first, so the dot is checked against their new positions.
    QListView::scrollContentsBy(dx, dy);
    updateRecordingDot();
    emit rowsOnScreenChanged();
}

void MeetingRowsView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    updateRecordingDot();
    emit rowsOnScreenChanged();
}

void MeetingRowsView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    updateRecordingDot();
    emit rowsOnScreenChanged();
}

void MeetingRowsView::hideEvent(QHideEvent* event) {
    QListView::hideEvent(event);
    updateRecordingDot();
}

void MeetingRowsView::updateRecordingDot() {
    const auto id = m_model.activeRecordingId();
    // Brings pending row positions up to date before rowRect is read. This is skipped while
    // nothing is recording or the list is hidden, when the dot stops anyway.
    if (id && isVisible())
        executeDelayedItemsLayout();
    const bool shown = id && isVisible() && rowRect(*id).intersects(viewport()->rect());
    if (shown)
        m_dot->start();
    else
        m_dot->stop();
}
