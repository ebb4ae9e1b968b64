/*
 * Lays out a row from a tinted badge and a text column built by OnboardingStyle. The badge paints
 * its own background, and its symbol is a child widget, which Qt draws on top of that.
 */
#include "FeatureItem.h"

#include "OnboardingStyle.h"
#include "SymbolLabel.h"

#include "ui/components/Color.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A 28-point rounded square in the accent colour at 14 %, the symbol centred on it.
class Badge : public QWidget {
public:
    Badge(const QString& icon, QWidget* parent) : QWidget(parent) {
        setFixedSize(28, 28);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SymbolLabel(icon, 12, &Color::primaryAccent, this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A radius of 8 on a 28-point side leaves 12 points straight between the corners.
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, Color::withOpacity(Color::primaryAccent(), 0.14));
    }
};

} // namespace

FeatureItem::FeatureItem(const QString& icon, const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Top alignment holds the badge level with the title however many lines the description wraps
    // to.
    row->addWidget(new Badge(icon, this), 0, Qt::AlignTop);

    row->addLayout(OnboardingStyle::titleAndDescription(title, description, 12, this), 1);
}
