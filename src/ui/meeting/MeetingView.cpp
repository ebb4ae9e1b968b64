#include "MeetingView.h"

#include "store/Note.h"

#include <QLabel>
#include <QVBoxLayout>

MeetingView::MeetingView(const Note& note, MeetingsViewModel&, NavigationState&, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(note.title, this);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title, 0, Qt::AlignTop);
}
