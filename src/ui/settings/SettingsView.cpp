#include "SettingsView.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsView::SettingsView(RecordingManager&, QWidget* parent) : QWidget(parent) {
    setMinimumSize(720, 680);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Settings"), this), 0, Qt::AlignTop | Qt::AlignHCenter);
}
