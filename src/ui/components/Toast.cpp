/*
 * Shows a message at the bottom of its host widget, sliding in from below and out again. present()
 * registers the toast with the stack, starts the slide and, for a success, the hide timer; the
 * timer, the close button, Escape, a click or a drag all lead to dismiss(). m_presented tells
 * whether the toast counts as up: it drops at once on dismissal, while the widget stays visible
 * until the slide ends. place() fits the size and resting place to the host and the stack.
 */
#include "Toast.h"

#include "Announcer.h"
#include "Color.h"
#include "FocusRingOverlay.h"
#include "PaletteRestyler.h"
#include "SymbolIcon.h"
#include "ToastStack.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QToolButton>

namespace {
QString kindWord(Toast::Style style) {
    return style == Toast::Style::success ? QStringLiteral("Success") : QStringLiteral("Error");
}
} // namespace

// No value means the toast stays until dismissed, which is also what gives it a close button and
// leaves the timer unstarted.
std::optional<std::chrono::milliseconds> Toast::displayDuration(Style style) {
    if (style == Style::success)
        return std::chrono::milliseconds(2000);
    return std::nullopt;
}

Toast::Toast(QMargins outerMargins, QWidget* parent, Style style, const SingleShotTimer::Factory& timers)
    : QWidget(parent), m_style(style), m_outerMargins(outerMargins), m_icon(new QLabel(this)),
      m_text(new QLabel(this)), m_hideTimer(timers(this)), m_slide(new QPropertyAnimation(this, "pos", this)) {
    setAttribute(Qt::WA_StyledBackground, false);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    QFont font = m_text->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    m_text->setFont(font);
    m_icon->setFixedSize(16, 16);
    // Its kind is in words too, not in its colour and symbol alone.
    m_icon->setAccessibleName(kindWord(m_style));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 1, Qt::AlignVCenter);
    if (!displayDuration(m_style)) {
        m_close = new QToolButton(this);
        m_close->setObjectName(QStringLiteral("toastDismiss"));
        m_close->setToolTip(QStringLiteral("Dismiss"));
        m_close->setAccessibleName(QStringLiteral("Dismiss"));
        m_close->setAutoRaise(true);
        m_close->setFixedSize(20, 20);
        m_close->setIconSize(QSize(14, 14));
        m_close->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        // Drawn by a style sheet, it shows the keyboard by the overlay's ring.
        FocusRingOverlay::attach(m_close, 4);
        connect(m_close, &QToolButton::clicked, this, &Toast::dismiss);
        layout->addWidget(m_close, 0, Qt::AlignVCenter);
        // Focus given to the toast lands on its button, and keys the button ignores rise to
        // keyPressEvent, where Escape is handled.
        setFocusProxy(m_close);
    }

    connect(m_hideTimer, &SingleShotTimer::timeout, this, &Toast::dismiss);
    m_slide->setDuration(250);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // The same animation runs in both directions, so the flag decides: a toast presented again
    // while sliding out must not be hidden at the end.
    connect(m_slide, &QPropertyAnimation::finished, this, [this] {
        if (!m_presented)
            hide();
    });
    PaletteRestyler::attach(this, [this] { restyle(); });
    parent->installEventFilter(this);
    restyle();
    hide();
}

void Toast::restyle() {
    const QString symbol = m_style == Style::success ? QStringLiteral("checkmark.circle.fill")
                                                     : QStringLiteral("exclamationmark.circle.fill");
    m_icon->setPixmap(SymbolIcon::named(symbol, Qt::white).pixmap(m_icon->size(), devicePixelRatioF()));
    if (m_close)
        m_close->setIcon(SymbolIcon::named(QStringLiteral("xmark.circle.fill"), Qt::white));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_text->setPalette(palette);
    update();
}

QString Toast::message() const {
    return m_text->text();
}

void Toast::present(const QString& message) {
    m_text->setText(message);
    setAccessibleName(kindWord(m_style) + QStringLiteral(": ") + message);
    const bool wasPresented = m_presented;
    // Set before the stack is told, because place() leaves the position alone while the flag is
    // down.
    m_presented = true;
    ToastStack::presented(this);
    // A new text may change its height, and with it where those above rest.
    ToastStack::restack(window());
    if (!wasPresented) {
        move(hiddenPosition());
        show();
        raise();
        m_slide->stop();
        m_slide->setStartValue(hiddenPosition());
        m_slide->setEndValue(restingPosition());
        m_slide->start();
        emit presentedChanged(true);
    } else {
        raise();
    }
    if (const auto shown = displayDuration(m_style))
        m_hideTimer->start(*shown);
    Announcer::announce(this, accessibleName());
}

void Toast::dismiss() {
    if (!m_presented)
        return;
    m_presented = false;
    m_hideTimer->stop();
    m_slide->stop();
    // Starts from the present position, so a toast dismissed halfway in turns back without a jump.
    m_slide->setStartValue(pos());
    m_slide->setEndValue(hiddenPosition());
    m_slide->start();
    ToastStack::gone(this);
    emit presentedChanged(false);
}

void Toast::place() {
    const QWidget* host = parentWidget();
    const int available = host->width() - m_outerMargins.left() - m_outerMargins.right();
    // Wide enough for the text on one line when it fits, never wider than the host.
    const QMargins padding = layout()->contentsMargins();
    const int closeWidth = m_close ? layout()->spacing() + m_close->width() : 0;
    // With spacing 6 and 200 pixels of text, a success needs 16+16+6+200+16+1 = 255 and an error
    // 26 more for its button, 281. In a host that leaves 260 the error is cut to 260 and its text
    // wraps, which is why the height is then asked for that width.
    const int natural = padding.left() + m_icon->width() + layout()->spacing() +
                        m_text->fontMetrics().horizontalAdvance(m_text->text()) + closeWidth + padding.right() + 1;
    const int width = std::max(0, std::min(natural, available));
    resize(width, layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : layout()->sizeHint().height());
    if (!m_presented)
        return;
    // A running slide would overwrite a move at its next step, so its end is changed instead.
    if (m_slide->state() == QAbstractAnimation::Running)
        m_slide->setEndValue(restingPosition());
    else
        move(restingPosition());
}

// Centred between the side margins: in a host of 400 by 300 with margins of 20, a toast of 200 by
// 40 sits at 100, 240.
QPoint Toast::unstackedPosition() const {
    const QWidget* host = parentWidget();
    const int left = m_outerMargins.left();
    const int available = host->width() - left - m_outerMargins.right();
    return {left + (available - width()) / 2, host->height() - m_outerMargins.bottom() - height()};
}

QPoint Toast::restingPosition() const {
    QPoint resting = unstackedPosition();
    if (const auto ceiling = ToastStack::ceilingFor(this)) {
        // The ceiling is a height in window coordinates, while the toast is placed in its host's.
        // If it maps to 230, a toast 40 high goes to 190; the smaller value wins, so a ceiling
        // further down doesn't lower the toast.
        const int below = parentWidget()->mapFrom(window(), QPoint(0, *ceiling)).y();
        resting.setY(std::min(resting.y(), below - height()));
    }
    return resting;
}

QPoint Toast::hiddenPosition() const {
    return {unstackedPosition().x(), parentWidget()->height()};
}

bool Toast::eventFilter(QObject* watched, QEvent* event) {
    if (watched != parentWidget())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        if (m_presented)
            ToastStack::restack(window());
        break;
    // The toast is the context of the queued call, so the call is dropped if the toast is
    // destroyed first.
    case QEvent::Show:
    case QEvent::Hide:
        // A toast whose screen comes or goes makes room or takes it; its
        // children are shown or hidden after this event.
        if (m_presented)
            QMetaObject::invokeMethod(this, [this] { ToastStack::restack(window()); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Toast::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_presented) {
        dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Toast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const bool success = m_style == Style::success;
    const qreal radius = success ? 10 : 8;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, success ? Color::withOpacity(Color::success(), 0.8)
                                   : Color::withOpacity(Color::error(), 0.9));
}

void Toast::mousePressEvent(QMouseEvent* event) {
    m_pressPosition = event->position().toPoint();
    // Accepting the press keeps the moves and the release coming to the toast instead of the
    // widget below.
    event->accept();
}

void Toast::mouseMoveEvent(QMouseEvent* event) {
    // The distance is the sum of both axes: with a drag distance of 10, 6 across and 4 down is
    // enough.
    if ((event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance())
        dismiss();
}

void Toast::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // After a drag has dismissed the toast, this second call returns at the flag check.
    dismiss();
}
