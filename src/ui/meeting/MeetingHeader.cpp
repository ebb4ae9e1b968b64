/*
 * Lays out the top of the meeting screen as a left column that takes the spare width and a pair of
 * buttons on the right. The header keeps no meeting data: its owner passes the date to setDate and
 * reaches the title, the tab switch and the buttons through the accessors. The one signal it emits
 * itself is backRequested, wired straight to the arrow's click. Colours are applied separately, by
 * restyle, which passes the call on to the title and the switch.
 */
#include "MeetingHeader.h"

#include "ExternalAIPromptButton.h"
#include "MeetingTitleField.h"
#include "NotesTabSwitch.h"
#include "ScreenText.h"

#include "ui/components/AppButton.h"
#include "ui/components/Color.h"
#include "ui/components/SymbolIcon.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The header's small primary buttons with a white symbol before the text.
AppButton* symbolButton(const QString& text, const QString& symbol, QWidget* parent) {
    auto* button = new AppButton(text, AppButton::ButtonType::primary, AppButton::ButtonSize::small, parent);
    // The white is fixed when the button is made; restyle does not touch these buttons.
    button->setIcon(SymbolIcon::named(symbol, Qt::white));
    button->setIconSize(QSize(12, 12));
    return button;
}
} // namespace

MeetingHeader::MeetingHeader(Pasteboard& pasteboard, QWidget* parent)
    : QWidget(parent), m_date(ScreenText::label(QString(), 12, QFont::Normal, this)),
      m_titleField(new MeetingTitleField(this)), m_tabSwitch(new NotesTabSwitch(this)) {
    auto* header = new QHBoxLayout(this);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    // Held as a QToolButton for one line because setAutoRaise is not part of QAbstractButton, the
    // type of m_back.
    auto* back = new QToolButton(this);
    back->setAutoRaise(true);
    m_back = back;
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setIcon(SymbolIcon::named(QStringLiteral("chevron.left")));
    m_back->setIconSize(QSize(14, 14));
    m_back->setToolTip(QStringLiteral("Back to Meetings"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    // Tab keeps going from the title; the keyboard goes back with Ctrl+[.
    m_back->setFocusPolicy(Qt::NoFocus);
    connect(m_back, &QAbstractButton::clicked, this, &MeetingHeader::backRequested);
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(4);
    dateRow->addWidget(m_back);
    dateRow->addWidget(m_date, 1);
    left->addLayout(dateRow);
    left->addWidget(m_titleField);
    // The alignment keeps the switch at its own width; without it the column would stretch it.
    left->addWidget(m_tabSwitch, 0, Qt::AlignLeft);
    header->addLayout(left, 1);

    auto* right = new QHBoxLayout;
    right->setSpacing(8);
    // Made without a parent, unlike the resume button, since it goes into the
    // ExternalAIPromptButton, and that is the widget the layout receives.
    auto* askLabel = symbolButton(QStringLiteral("Ask AI"), QStringLiteral("arrow.up.forward.app"), nullptr);
    askLabel->setToolTip(QStringLiteral("Copy the full transcript and open ChatGPT or Claude"));
    m_askAI = new ExternalAIPromptButton(askLabel, pasteboard, this);
    m_resume = symbolButton(QStringLiteral("Resume Recording"), QStringLiteral("record.circle"), this);
    right->addWidget(m_askAI);
    right->addWidget(m_resume);
    header->addLayout(right);
    // Keeps the buttons level with the date row instead of centring them against the taller left
    // column.
    header->setAlignment(right, Qt::AlignTop);
}

QString MeetingHeader::dateText(const QDateTime& createdAt) {
    const QLocale locale;
    const QDateTime local = createdAt.toLocalTime();
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // Some locales have seconds even in their short format: "h:mm:ss AP" becomes "h:mm AP". The
    // date pattern below is fixed, so the locale decides only the month's name there.
    timeFormat.remove(QStringLiteral(":ss"));
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
           locale.toString(local.time(), timeFormat);
}

void MeetingHeader::setDate(const QDateTime& createdAt) {
    m_date->setText(dateText(createdAt));
}

void MeetingHeader::restyle() {
    ScreenText::setColor(*m_date, Color::secondaryText());
    m_titleField->restyle();
    m_tabSwitch->restyle();
}
