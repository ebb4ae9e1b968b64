/*
 * Builds and lays out the strip above the meetings list. The constructor fixes heights and labels,
 * setQuickNoteBusy gives the button its colours and enabled state, and each resize places both
 * children by hand, since no layout manages them.
 */
#include "MeetingsListToolbar.h"

#include "MeetingsStyle.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"
#include "ui/components/ToolbarSearchField.h"

#include <QPushButton>

namespace {
constexpr int toolbarHeight = 52;
constexpr int searchFieldHeight = 30;
} // namespace

MeetingsListToolbar::MeetingsListToolbar(QWidget* parent)
    : QWidget(parent), m_searchField(new ToolbarSearchField(QStringLiteral("Search meetings"), this)),
      m_quickNote(new QPushButton(QStringLiteral("Quick note"), this)) {
    setFixedHeight(toolbarHeight);
    m_searchField->setObjectName(QStringLiteral("meetingsSearchField"));
    m_searchField->setFixedHeight(searchFieldHeight);

    m_quickNote->setObjectName(QStringLiteral("newMeetingButton"));
    m_quickNote->setToolTip(QStringLiteral("Start New Meeting"));
    m_quickNote->setFont(MeetingsStyle::font(12, QFont::DemiBold));
    m_quickNote->setFixedHeight(searchFieldHeight);
    m_quickNote->setCursor(Qt::PointingHandCursor);
    FocusRingOverlay::attach(m_quickNote, 8);
    m_quickNote->setIcon(
        QIcon(MeetingsStyle::symbol(QStringLiteral("plus"), QSize(12, 12), Qt::white, devicePixelRatioF())));
    m_quickNote->setIconSize(QSize(12, 12));
    connect(m_quickNote, &QPushButton::clicked, this, &MeetingsListToolbar::quickNoteClicked);
}

// Leaves room for the trailing reserve and the button, then clamps to 320 to 760: a width of 1000
// gives 1000 - 180 - 132 = 688, and 500 gives 320.
int MeetingsListToolbar::searchFieldWidth(int screenWidth) {
    return std::min(toolbarMaxWidth,
                    std::max(toolbarMinWidth, screenWidth - toolbarTrailingReserve - quickNoteButtonWidth));
}

// The style sheet is set here and not in the constructor, so the owner must call this once before
// the button has its look.
void MeetingsListToolbar::setQuickNoteBusy(bool busy) {
    m_quickNote->setEnabled(!busy);
    const QColor background = busy ? Color::withOpacity(Color::primaryAccent(), 0.45) : Color::primaryAccent();
    m_quickNote->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                              " border-radius: 8px; padding: 0 12px; }")
                                   .arg(Color::css(background)));
}

void MeetingsListToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int buttonWidth = m_quickNote->sizeHint().width();
    const int buttonX = width() - 12 - buttonWidth;
    const int y = (toolbarHeight - searchFieldHeight) / 2;
    m_quickNote->setGeometry(buttonX, y, buttonWidth, searchFieldHeight);
    const int fieldWidth = searchFieldWidth(width());
    // Centred like a toolbar's principal item, moved left where the button needs the room.
    const int centred = (width() - fieldWidth) / 2;
    // At width 500 with a button 110 wide, buttonX is 378 and the field 320: centred is 90, but
    // 378 - 10 - 320 = 48 wins. The left margin of 10 holds however narrow the toolbar gets.
    const int fieldX = std::max(10, std::min(centred, buttonX - 10 - fieldWidth));
    m_searchField->setGeometry(fieldX, y, fieldWidth, searchFieldHeight);
}
