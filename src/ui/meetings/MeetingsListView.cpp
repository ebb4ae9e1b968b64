#include "MeetingsListView.h"

#include "ui/navigation/MeetingsNavigation.h"

#include <QLabel>
#include <QUuid>
#include <QVBoxLayout>

MeetingsListView::MeetingsListView(MeetingsNavigation& navigation, MeetingsViewModel& viewModel, RecordingManager&,
                                   NavigationState& navigationState, Published<bool>&, QWidget* parent)
    : QWidget(parent), m_navigation(navigation), m_viewModel(viewModel), m_navigationState(navigationState) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Meetings"), this), 0, Qt::AlignCenter);
}

QWidget* MeetingsListView::makeDestination(const QUuid& meetingId, QWidget* parent) {
    auto* page = new QLabel(meetingId.toString(QUuid::WithoutBraces), parent);
    m_navigation.isMeetingDetailPresented = true;
    QObject::connect(page, &QObject::destroyed, this, [this] { m_navigation.isMeetingDetailPresented = false; });
    return page;
}
