#pragma once

#include "ai/APIProvider.h"
#include "transcription/RecordingManager.h"
#include "ui/components/Mirrored.h"
#include "ui/navigation/NavigationState.h"

#include <QMap>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>

class NotificationCenter;
class OpenAIManager;
class RecordingViewModel;
class SidebarLMStudioWarning;
class SidebarRecordingControls;
class SidebarTabList;
class UserDefaults;

// The sidebar (named apart from the Sidebar namespace of the tab values): the
// first column of the main window: the "Meetings" and "Settings" rows,
// bound to the selected tab, and below them the recording card while a
// recording runs and its meeting is not the one on screen, and the LM Studio
// card while LM Studio is the chosen provider and did not answer. Choosing
// "Meetings" while it is the tab shown goes back from a meeting to the list.
//
// Main thread only.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumColumnWidth = 200;
    static constexpr int idealColumnWidth = 220;

    SidebarView(RecordingManager& recordingManager, Published<bool>& showRecordingError, OpenAIManager& openAIManager,
                RecordingViewModel& session, NavigationState& navigationState, NotificationCenter& commandBus,
                UserDefaults& defaults, QWidget* parent = nullptr);
    ~SidebarView() override;

    bool isActiveMeetingPresented() const;
    std::optional<QString> lmStudioWarningMessage() const;
    SidebarRecordingControls* recordingControls() const { return m_recordingControls; }
    SidebarLMStudioWarning* lmStudioWarning() const { return m_lmStudioWarning; }
    SidebarTabList* tabList() const { return m_tabs; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void restyle();
    void showSelection();

    NavigationState& m_navigationState;
    NotificationCenter& m_commandBus;
    SidebarTabList* m_tabs;
    SidebarRecordingControls* m_recordingControls;
    SidebarLMStudioWarning* m_lmStudioWarning;
    Mirrored<bool> m_isRecording;
    Mirrored<TranscriptionMethod> m_method;
    Mirrored<QString> m_whisperModel;
    Mirrored<QSet<QString>> m_downloading;
    Mirrored<RecordingManager::ModelState> m_whisperState;
    Mirrored<QMap<QString, float>> m_downloadProgress;
    Mirrored<bool> m_isModelLoading;
    Mirrored<std::optional<QString>> m_modelLoadFailure;
    Mirrored<APIProvider> m_provider;
    Mirrored<std::optional<QString>> m_lmStudioIssue;
    Mirrored<std::optional<QUuid>> m_activeMeeting;
    Mirrored<Sidebar::NavigationItem> m_selectedTab;
    Mirrored<std::optional<QUuid>> m_presentedMeeting;
};
