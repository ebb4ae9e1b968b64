/*
 * Paints list rows from model roles, choosing header or card layout by the row's kind, which also
 * sets the row height. A card is filled from both ends: icon and recording dot advance from the
 * left, button and time are placed from the right, and the title gets what is left. Hover progress
 * drives both the fill's strength and the button's opacity, so the two fade together.
 */
#include "MeetingsListDelegate.h"

#include "MeetingsListModel.h"
#include "MeetingsStyle.h"
#include "RecordingIndicatorDot.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRing.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int headerHeight = 30;
constexpr int meetingHeight = 46;
constexpr int searchHeight = 58;
// Around each card, as the list's default row insets.
constexpr int rowInsetX = 8;
constexpr int rowInsetY = 2;
constexpr int padding = 12;
constexpr int rowSpacing = 12;
constexpr int iconBox = 16;
constexpr int buttonSize = 26;
constexpr double cornerRadius = 8.0;

// Selected rows are tinted with the accent, a little deeper while hovered;
// other rows lighten under the pointer.
QColor rowFill(bool selected, double hover) {
    // Hover blends the opacity linearly: a selected row goes from 0.14 to 0.2, so 0.17 halfway,
    // and another row from fully transparent to 0.35.
    if (selected)
        return Color::withOpacity(Color::primaryAccent(), 0.14 + (0.2 - 0.14) * hover);
    return Color::withOpacity(Color::controlBackground(), 0.35 * hover);
}

// A row of 300 by 46 at the origin gives a card at (8, 2) of 284 by 42.
QRect cardRect(const QRect& rowRect) {
    return rowRect.adjusted(rowInsetX, rowInsetY, -rowInsetX, -rowInsetY);
}

// Text is shortened with the same font it is drawn in, so the ellipsis falls where the rectangle
// ends. The painter's font and pen stay changed afterwards.
void drawText(QPainter& painter, const QRect& rect, const QFont& font, const QColor& color, const QString& text,
              Qt::Alignment alignment) {
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
}
} // namespace

// The dot is held by reference and must outlive the delegate; both callbacks are called unchecked
// while painting, so they must hold targets.
MeetingsListDelegate::MeetingsListDelegate(HoverProgress hoverProgress, HasFocus hasFocus,
                                           const RecordingIndicatorDot& dot, QObject* parent)
    : QStyledItemDelegate(parent), m_hoverProgress(std::move(hoverProgress)), m_hasFocus(std::move(hasFocus)),
      m_dot(dot) {}

// `QRect::right()` is the last pixel inside, hence the + 1. In a 300 by 46 row at the origin the
// card's right is 291, so the button starts at 291 - 12 - 26 + 1 = 254 and ends at 279, leaving 12
// pixels to the card's edge. Painting uses this same rectangle, so callers get the place where the
// button is drawn.
QRect MeetingsListDelegate::actionsButtonRect(const QRect& rowRect) {
    const QRect card = cardRect(rowRect);
    return QRect(card.right() - padding - buttonSize + 1, card.center().y() - buttonSize / 2 + 1, buttonSize,
                 buttonSize);
}

QSize MeetingsListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    switch (MeetingsListModel::RowKind(index.data(MeetingsListModel::KindRole).toInt())) {
    case MeetingsListModel::RowKind::header:
        return {0, headerHeight};
    case MeetingsListModel::RowKind::meeting:
        return {0, meetingHeight};
    case MeetingsListModel::RowKind::searchResult:
        break;
    }
    // Reached by search results, which are taller to fit a snippet line under the title.
    return {0, searchHeight};
}

void MeetingsListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // Saved and restored so that the pen, brush, font and antialiasing set for one row don't carry
    // over to whatever is painted next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (MeetingsListModel::RowKind(index.data(MeetingsListModel::KindRole).toInt()) ==
        MeetingsListModel::RowKind::header)
        paintHeader(*painter, option.rect, index);
    else
        paintMeeting(*painter, option.rect, index, painter->device()->devicePixelRatioF());
    painter->restore();
}

void MeetingsListDelegate::paintHeader(QPainter& painter, const QRect& rect, const QModelIndex& index) const {
    // The side inset of 12 + 8 = 20 lines the header's text up with the icon box in the cards
    // below it.
    const QRect text = rect.adjusted(padding + rowInsetX, 4, -padding - rowInsetX, -2);
    drawText(painter, text, MeetingsStyle::font(12, QFont::DemiBold), Color::secondaryText(),
             index.data(Qt::DisplayRole).toString(), Qt::AlignLeft | Qt::AlignBottom);
}

void MeetingsListDelegate::paintMeeting(QPainter& painter, const QRect& rect, const QModelIndex& index,
                                        qreal dpr) const {
    const QUuid id = index.data(MeetingsListModel::IdRole).toUuid();
    const bool selected = index.data(MeetingsListModel::SelectedRole).toBool();
    const double hover = m_hoverProgress(id);
    const QRect card = cardRect(rect);

    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.fillPath(shape, rowFill(selected, hover));
    // Drawn after the fill, which would otherwise cover the ring's inner part.
    if (m_hasFocus(id))
        FocusRing::paint(painter, QRectF(card), cornerRadius);

    // `x` is the left edge of the next item. With the card at 8 it starts at 20 and is 20 + 16 +
    // 12 = 48 after the icon; a recording dot pushes it further.
    int x = card.left() + padding;
    const int middle = card.center().y();
    const QPixmap icon = MeetingsStyle::symbol(QStringLiteral("doc.text"), QSize(14, 14),
                                               selected ? Color::primaryAccent() : Color::secondaryText(), dpr);
    painter.drawPixmap(QPointF(x + (iconBox - 14) / 2.0, middle - 7.0), icon);
    x += iconBox + rowSpacing;

    if (index.data(MeetingsListModel::ActiveRecordingRole).toBool()) {
        m_dot.paint(painter, QPointF(x + RecordingIndicatorDot::diameter / 2, middle + 0.5));
        x += int(RecordingIndicatorDot::diameter) + rowSpacing;
    }

    // The button's space is kept free even when it isn't drawn, so the time doesn't jump when the
    // pointer enters the row.
    const QRect button = actionsButtonRect(rect);
    const QFont timeFont = MeetingsStyle::font(12);
    const QString time = index.data(MeetingsListModel::TimeRole).toString();
    const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(time);
    const QRect timeRect(button.left() - rowSpacing - timeWidth, card.top(), timeWidth, card.height());
    drawText(painter, timeRect, timeFont, Color::secondaryText(), time, Qt::AlignRight | Qt::AlignVCenter);

    // Continuing the 300 pixel row, a time 40 wide starts at 254 - 12 - 40 = 202, which leaves the
    // title 202 - 12 - 48 = 142. In a narrow row the result could be negative, so it stops at 0.
    const QRect titleArea(x, card.top() + 8, std::max(0, timeRect.left() - rowSpacing - x), card.height() - 16);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString snippet = index.data(MeetingsListModel::SnippetRole).toString();
    const QFont titleFont = MeetingsStyle::font(14, QFont::DemiBold);
    if (snippet.isEmpty()) {
        drawText(painter, titleArea, titleFont, Color::primaryText(), title, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        const int titleHeight = QFontMetrics(titleFont).height();
        const QFont snippetFont = MeetingsStyle::font(12);
        const int snippetHeight = QFontMetrics(snippetFont).height();
        // Centres title, gap of 4 and snippet as one block: with line heights of 18 and 14 the
        // block is 36 high and starts 18 above the middle.
        const int top = middle - (titleHeight + 4 + snippetHeight) / 2;
        drawText(painter, QRect(titleArea.left(), top, titleArea.width(), titleHeight), titleFont,
                 Color::primaryText(), title, Qt::AlignLeft | Qt::AlignVCenter);
        drawText(painter, QRect(titleArea.left(), top + titleHeight + 4, titleArea.width(), snippetHeight),
                 snippetFont, Color::secondaryText(), snippet, Qt::AlignLeft | Qt::AlignVCenter);
    }

    // Painted last at the hover's opacity, so it fades in and out; a row without hover skips the
    // work.
    if (hover > 0.0) {
        painter.setOpacity(hover);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::controlBackground());
        painter.drawEllipse(button);
        const QPixmap dots =
            MeetingsStyle::symbol(QStringLiteral("ellipsis"), QSize(14, 14), Color::secondaryText(), dpr);
        painter.drawPixmap(QPointF(button.center().x() - 6.5, button.center().y() - 6.5), dots);
        painter.setOpacity(1.0);
    }
}
