#pragma once

#include "platform/ObservableObject.h"
#include "platform/Published.h"

// An observable pair of flags that announces each change before it happens.
class RecordingState : public ObservableObject {
public:
    Published<bool> isRecording{*this, false};
    Published<bool> isPaused{*this, false};
};
