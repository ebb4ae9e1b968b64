#pragma once

#include "QueuedRefresh.h"

#include "platform/Subscription.h"

#include <QWidget>

#include <array>

class QComboBox;
class RecordingManager;
class UserDefaults;
enum class TranscriptionMethod;

// The settings' recording pane: the chunk length the recorder cuts audio into
// and the notes editor's re-rendering delay, each stored at once when picked. Stays
// editable while recording; the recorder reads the chunk length when a
// recording starts. Main thread only.
class RecordingPane : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<int, 5> chunkDurations{5, 10, 20, 30, 60};
    static constexpr std::array<double, 5> markdownDebounceOptions{0, 0.05, 0.1, 0.15, 0.25};

    RecordingPane(UserDefaults& defaults, RecordingManager& recordingManager, QWidget* parent = nullptr);

    // "1 minute" from 60 seconds up, else "<n> seconds".
    static QString chunkDurationLabel(int seconds);
    // "Off (instant)" for 0, else the seconds with two decimals.
    static QString markdownDebounceLabel(double seconds);

    // The chunk length the picker shows: the stored one, or, while none is
    // stored, the one the recorder will use with `method`.
    static int shownChunkDuration(const UserDefaults& defaults, TranscriptionMethod method);
    // Brings stored values that are not on the lists back onto them (chunk
    // length 10, delay 0); absent keys stay absent.
    static void repairStoredChoices(UserDefaults& defaults);

private:
    void refresh();

    UserDefaults& m_defaults;
    RecordingManager& m_recordingManager;
    QComboBox* m_chunkPicker;
    QComboBox* m_debouncePicker;
    QueuedRefresh m_refresh{this, [this] { refresh(); }};
    Subscription m_method;
};
