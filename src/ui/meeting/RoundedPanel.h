#pragma once

#include <QColor>
#include <QWidget>

// A box with rounded corners: a fill and a one-pixel outline, both following
// the appearance. The meeting screen's editors and transcript sit in one.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    // The control background at `fillOpacity`, outlined in the secondary text colour at `strokeOpacity`.
    RoundedPanel(double fillOpacity, double strokeOpacity, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fillOpacity;
    double m_strokeOpacity;
};
