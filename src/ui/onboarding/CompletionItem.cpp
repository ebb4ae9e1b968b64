/*
 * Lays out a row from a painted number badge and a text column built by OnboardingStyle. The
 * column has the stretch, so it takes the width the badge leaves.
 */
#include "CompletionItem.h"

#include "OnboardingStyle.h"

#include "ui/components/Color.h"
#include "ui/settings/SettingsStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The number, 14 points bold in white, centred on a 30-point accent circle.
class NumberBadge : public QWidget {
public:
    NumberBadge(int number, QWidget* parent) : QWidget(parent), m_text(QString::number(number)) {
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the circle gets no outline. The pen must be set again before drawText(),
        // which draws with it and would leave the number invisible.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::primaryAccent());
        painter.drawEllipse(rect());
        painter.setPen(Qt::white);
        painter.setFont(SettingsStyle::font(this, 14, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

CompletionItem::CompletionItem(int number, const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // Top alignment keeps the badge beside the title when a long description makes the row taller.
    row->addWidget(new NumberBadge(number, this), 0, Qt::AlignTop);

    row->addLayout(OnboardingStyle::titleAndDescription(title, description, 14, this), 1);
}
