/*
 * Puts a single translated title, 28 pixels high in demi-bold, in the middle of an otherwise empty
 * widget, which owns both label and layout.
 */
#include "TemplatesView.h"

#include <QLabel>
#include <QVBoxLayout>

TemplatesView::TemplatesView(RecordingManager&, Published<bool>&, QWidget* parent) : QWidget(parent) {
    auto* title = new QLabel(tr("Templates"), this);
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setPixelSize(28);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addWidget(title, 0, Qt::AlignCenter);
}
