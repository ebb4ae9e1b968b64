/*
 * Shows one message at a time over its parent. show sets colour and text, places and raises the
 * widget, then starts a single-shot timer; a further call replaces the text and restarts the 3 s.
 * An event filter on the parent keeps a visible toast in place when the parent is resized.
 */
#include "InterimToast.h"

#include "MeetingsStyle.h"
#include "ui/components/Color.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

InterimToast::InterimToast(QWidget* parent) : QWidget(parent), m_text(new QLabel(this)) {
    // Without this a QWidget subclass does not paint its style sheet's background.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* icon = new QLabel(this);
    icon->setPixmap(MeetingsStyle::symbol(QStringLiteral("exclamationmark.circle.fill"), QSize(16, 16), Qt::white,
                                          devicePixelRatioF()));
    layout->addWidget(icon);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(MeetingsStyle::font(14));
    m_text->setWordWrap(true);
    layout->addWidget(m_text, 1);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(3000);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    // The parent must not be null: it is watched here and measured in place.
    parent->installEventFilter(this);
    hide();
}

void InterimToast::show(const QString& message) {
    QColor background = Color::error();
    background.setAlphaF(0.9);
    setStyleSheet(QStringLiteral("InterimToast { background: %1; border-radius: 8px; } QLabel { color: white; }")
                      .arg(Color::css(background)));
    m_text->setText(message);
    place();
    QWidget::show();
    raise();
    m_hideTimer.start();
}

QString InterimToast::message() const {
    return m_text->text();
}

void InterimToast::place() {
    const QWidget* host = parentWidget();
    // A host 400 wide gives a toast of 384 with 8 px at each side; a host 1000 wide gives 560,
    // starting at x 220.
    const int width = std::min(host->width() - 16, 560);
    // heightForWidth is -1 when the layout has no width-dependent height.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((host->width() - width) / 2, host->height() - height - 16, width, height);
}

void InterimToast::mousePressEvent(QMouseEvent*) {
    hide();
}

bool InterimToast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return false;
}
