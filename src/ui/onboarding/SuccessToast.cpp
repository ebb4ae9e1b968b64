/*
 * Paints a toast with a translucent rounded background and a white check mark, and dismisses it by
 * a single-shot timer. The constructor looks up the base class's symbol label and replaces its
 * picture, and does so again on each appearance change. present() hands the message to the base
 * class and then starts the countdown.
 */
#include "SuccessToast.h"

#include "ui/components/Appearance.h"
#include "ui/components/Color.h"
#include "ui/components/SymbolIcon.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

SuccessToast::SuccessToast(QMargins outerMargins, QWidget* parent)
    : Toast(outerMargins, parent), m_hideTimer(new QTimer(this)) {
    // The toast shows its symbol in the one label that holds a picture.
    for (auto* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!label->pixmap().isNull())
            m_symbol = label;
    // Connected after the toast's own restyling, so the check mark wins.
    connect(&Appearance::shared(), &Appearance::changed, this, &SuccessToast::showCheckMark);
    showCheckMark();
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(displayDuration);
    connect(m_hideTimer, &QTimer::timeout, this, &Toast::dismiss);
}

void SuccessToast::showCheckMark() {
    if (m_symbol)
        m_symbol->setPixmap(SymbolIcon::named(QStringLiteral("checkmark.circle.fill"), Qt::white)
                                .pixmap(m_symbol->size(), devicePixelRatioF()));
}

void SuccessToast::present(const QString& message) {
    Toast::present(message);
    // Starting a running timer restarts it, so a second message that comes 1.5 s after the first
    // still gets its full 2 s.
    m_hideTimer->start();
}

void SuccessToast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, Color::withOpacity(Color::success(), 0.8));
}
