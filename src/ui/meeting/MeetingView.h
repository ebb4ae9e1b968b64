#pragma once

#include <QWidget>

class MeetingsViewModel;
class NavigationState;
struct Note;

// The meeting screen for one stored meeting.
class MeetingView : public QWidget {
    Q_OBJECT
public:
    MeetingView(const Note& note, MeetingsViewModel& viewModel, NavigationState& navigationState,
                QWidget* parent = nullptr);
};
