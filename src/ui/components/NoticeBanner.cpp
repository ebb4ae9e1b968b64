#include "NoticeBanner.h"

#include "Announcer.h"
#include "Color.h"
#include "FocusRingOverlay.h"
#include "PaletteRestyler.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

NoticeBanner::NoticeBanner(QWidget* parent) : QWidget(parent), m_rows(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("noticeBanner"));
    m_rows->setContentsMargins(8, 8, 8, 0);
    m_rows->setSpacing(6);
    PaletteRestyler::attach(this, [this] { rebuild(); });
    rebuild();
}

void NoticeBanner::present(const QString& message) {
    if (message.isEmpty() || m_messages.contains(message))
        return;
    m_messages.append(message);
    rebuild();
    Announcer::announce(this, message);
}

void NoticeBanner::dismiss(const QString& message) {
    if (m_messages.removeAll(message) == 0)
        return;
    rebuild();
    emit dismissed(message);
}

void NoticeBanner::setMessages(const QStringList& messages) {
    QStringList distinct;
    for (const auto& message : messages) {
        if (!message.isEmpty() && !distinct.contains(message))
            distinct.append(message);
    }
    if (distinct == m_messages)
        return;
    const QStringList before = std::exchange(m_messages, distinct);
    rebuild();
    for (const auto& message : distinct) {
        if (!before.contains(message))
            Announcer::announce(this, message);
    }
}

void NoticeBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        fitHeight();
}

void NoticeBanner::fitHeight() {
    const int needed = m_messages.isEmpty() ? 0 : m_rows->totalHeightForWidth(width());
    // Fixed, not only least: a dock area gives a widget the height of its size
    // hint, which a wrapped label works out for a narrower width than it has.
    if (needed >= 0 && (needed != minimumHeight() || needed != maximumHeight())) {
        setFixedHeight(needed);
        // Resized from within a resize, and maybe while hidden, the rows are laid out again for the new height.
        m_rows->invalidate();
    }
}

void NoticeBanner::rebuild() {
    // A row may be rebuilt from its own close button's click: it goes on the next turn.
    while (auto* item = m_rows->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    setVisible(!m_messages.isEmpty());
    const QString panel = QStringLiteral("#noticeRow { background: %1; border: 1px solid %2; border-radius: 6px; }")
                              .arg(Color::css(Color::withOpacity(Color::warning(), 0.15)),
                                   Color::css(Color::withOpacity(Color::warning(), 0.6)));
    for (const QString& message : m_messages) {
        auto* row = new QFrame(this);
        row->setObjectName(QStringLiteral("noticeRow"));
        row->setStyleSheet(panel);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 8, 6, 8);
        layout->setSpacing(8);
        auto* symbol = new QLabel(row);
        symbol->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-warning")).pixmap(16, 16));
        layout->addWidget(symbol, 0, Qt::AlignTop);
        auto* text = new QLabel(row);
        text->setObjectName(QStringLiteral("noticeText"));
        text->setTextFormat(Qt::PlainText);
        text->setText(message);
        text->setWordWrap(true);
        // Beside the symbol, however much height the row is given.
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                .arg(Color::css(Color::primaryText())));
        layout->addWidget(text, 1);
        auto* close = new QToolButton(row);
        close->setObjectName(QStringLiteral("noticeDismiss"));
        close->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
        close->setToolTip(QStringLiteral("Dismiss"));
        close->setAccessibleName(QStringLiteral("Dismiss"));
        close->setAutoRaise(true);
        close->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        // The style sheet drops the style's own focus frame.
        FocusRingOverlay::attach(close, 4);
        connect(close, &QToolButton::clicked, this, [this, message] { dismiss(message); });
        layout->addWidget(close, 0, Qt::AlignTop);
        m_rows->addWidget(row);
        // Shown now rather than on the next turn, so the banner's height for a width counts it at once.
        row->setVisible(true);
    }
    fitHeight();
}
