/*
 * Builds a centred column of symbol, title and two hints, with stretches above and below holding
 * it in the middle. The constructor fixes texts, fonts and layout, while everything that depends
 * on colour is set in restyle, which runs once at construction and again through the palette
 * restyler.
 */
#include "MeetingsNoResultsState.h"

#include "MeetingsStyle.h"
#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"

#include <QLabel>
#include <QVBoxLayout>

MeetingsNoResultsState::MeetingsNoResultsState(QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_title(new QLabel(QStringLiteral("No results found"), this)),
      m_hint(new QLabel(QStringLiteral("Try different keywords or check your spelling"), this)),
      m_prefixes(new QLabel(this)) {
    setObjectName(QStringLiteral("noResultsState"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_title->setFont(MeetingsStyle::font(18, QFont::DemiBold));
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    m_hint->setFont(MeetingsStyle::font(14));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    // A fixed text of ours, so rich text may set the prefixes as code.
    m_prefixes->setTextFormat(Qt::RichText);
    m_prefixes->setFont(MeetingsStyle::font(12));
    m_prefixes->setAlignment(Qt::AlignCenter);
    m_prefixes->setWordWrap(true);
    m_prefixes->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(m_prefixes);
    layout->addStretch();
    // The symbol and the prefix hint have no content until this first call, so it cannot be left
    // to the restyler alone.
    restyle();
    PaletteRestyler::attach(this, [this] { restyle(); });
}

void MeetingsNoResultsState::restyle() {
    // The colour is drawn into the pixmap, so a new palette needs a new image; a style sheet would
    // not recolour it.
    m_symbol->setPixmap(MeetingsStyle::symbol(QStringLiteral("magnifyingglass"), QSize(60, 60),
                                              Color::withOpacity(Color::secondaryText(), 0.6), devicePixelRatioF()));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(Color::css(Color::primaryText())));
    const QString secondary = Color::css(Color::secondaryText());
    m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
    m_prefixes->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
    const auto code = [](const char* prefix) {
        return QStringLiteral("<code style=\"font-family: monospace;\">%1</code>").arg(QLatin1String(prefix));
    };
    // The four-argument form of arg fills all places in one pass, so the inserted markup is not
    // searched for further place markers.
    m_prefixes->setText(QStringLiteral("Use %1, %2, %3, or %4 to narrow the search.")
                            .arg(code("title:"), code("transcript:"), code("ainotes:"), code("mynotes:")));
}
