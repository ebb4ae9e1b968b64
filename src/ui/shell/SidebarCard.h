#pragma once

#include <QWidget>

// The look the sidebar's cards share: a rounded rectangle (radius 12) in the
// control background colour, outlined in a 1-point line of the card's colour.
class SidebarCard : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    virtual QColor borderColor() const = 0;
    void paintEvent(QPaintEvent* event) override;
};
