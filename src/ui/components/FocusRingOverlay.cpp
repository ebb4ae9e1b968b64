/*
 * Keeps a see-through child at the size of its control and shows or hides it on the control's
 * focus events, which reach it through an event filter.
 */
#include "FocusRingOverlay.h"

#include "ButtonReturnKey.h"
#include "FocusRing.h"

#include <QAbstractButton>

#include <QEvent>
#include <QPainter>

FocusRingOverlay::FocusRingOverlay(QWidget* control, qreal radius) : QWidget(control), m_radius(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    control->installEventFilter(this);
    hide();
}

void FocusRingOverlay::attach(QWidget* control, qreal radius) {
    control->setFocusPolicy(Qt::TabFocus);
    new FocusRingOverlay(control, radius);
}

bool FocusRingOverlay::eventFilter(QObject* watched, QEvent* event) {
    auto* control = parentWidget();
    // A button's event is offered to the key handling first; if that returns true, the event stops
    // here and the button does not get it. Other controls skip this step.
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && watched == button &&
                                                                 ButtonReturnKey::handle(*button, event))
        return true;
    if (watched == control) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(control->rect());
            break;
        case QEvent::FocusIn:
            // Children added to the control after the overlay lie above it until it is raised.
            raise();
            show();
            break;
        case QEvent::FocusOut:
            hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    FocusRing::paint(painter, QRectF(rect()), m_radius);
}
