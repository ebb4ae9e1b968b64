/*
 * Lays out a centred column of symbol, title, message and start button, and swaps its two texts
 * when the notes store can or can't be read. Texts and colours take separate paths: the public
 * setter goes through `setTexts`, which also sizes the message, while `restyle` redraws the symbol
 * and recolours the labels. The constructor runs both once, so the widget is complete before it is
 * first shown.
 */
#include "MeetingsEmptyState.h"

#include "MeetingsStyle.h"
#include "ui/components/AppButton.h"
#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"

#include <QLabel>
#include <QVBoxLayout>

MeetingsEmptyState::MeetingsEmptyState(std::function<void()> onStartNewMeeting, QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_title(new QLabel(this)), m_message(new QLabel(this)) {
    setObjectName(QStringLiteral("emptyState"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(20);
    layout->addStretch();
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setFont(MeetingsStyle::font(22, QFont::DemiBold));
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    m_message->setFont(MeetingsStyle::font(14));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    // Comes after the message's font and word wrap are set, because `setTexts` measures the
    // wrapped height with them.
    setStoreUnreadable(false);
    layout->addWidget(m_message, 0, Qt::AlignHCenter);
    auto* start = new AppButton(QStringLiteral("Start New Meeting"), AppButton::ButtonType::primary,
                                AppButton::ButtonSize::medium, this);
    start->setObjectName(QStringLiteral("startNewMeetingButton"));
    // The layout already puts 20 between message and button; adding 16 - 20 = -4 narrows that one
    // gap to 16.
    layout->addSpacing(16 - layout->spacing());
    layout->addWidget(start, 0, Qt::AlignHCenter);
    layout->addStretch();
    // The callback is called unchecked, so it must hold a target: an empty `std::function` throws
    // when called.
    connect(start, &QPushButton::clicked, this, [onStartNewMeeting] { onStartNewMeeting(); });
    restyle();
    PaletteRestyler::attach(this, [this] { restyle(); });
}

void MeetingsEmptyState::setStoreUnreadable(bool unreadable) {
    if (unreadable)
        setTexts(QStringLiteral("Meetings Can't Be Read"),
                 QStringLiteral("The notes database can't be read, so your meetings can't be shown. The message "
                                "at the top of the window says where it is and what to do."));
    else
        setTexts(QStringLiteral("No Meetings Yet"),
                 QStringLiteral("Start recording your first meeting to get transcription and AI-generated notes"));
}

// The height is fixed for one text, so both texts must change through here; setting the label
// alone would keep the old height.
void MeetingsEmptyState::setTexts(const QString& title, const QString& message) {
    m_title->setText(title);
    m_message->setText(message);
    // Centred in the stack, the label would not get the height its wrapped lines need.
    m_message->setFixedSize(400, m_message->heightForWidth(400));
}

// The colours are baked into a pixmap and style sheets, which don't follow a palette change by
// themselves, so this has to run again for new colours.
void MeetingsEmptyState::restyle() {
    m_symbol->setPixmap(MeetingsStyle::symbol(QStringLiteral("waveform"), QSize(100, 100),
                                              Color::withOpacity(Color::primaryAccent(), 0.6), devicePixelRatioF()));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(Color::css(Color::primaryText())));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(Color::css(Color::secondaryText())));
}
