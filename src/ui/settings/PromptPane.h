#pragma once

#include "QueuedRefresh.h"

#include "platform/Published.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class SettingsLockNotice;
class UserDefaults;

// The settings' prompt pane: the default template for meeting notes, stored
// under summaryPromptTemplateKey. A blank stored text means the built-in prompt,
// which the editor then shows; every edit stores the editor's whole text as it
// is, so deleting everything brings the built-in prompt back. Lists the
// placeholders, says whether a custom prompt is in force and offers "Reset to
// Default". While a recording runs the editor and the button do not respond.
// Main thread only.
class PromptPane : public QWidget {
    Q_OBJECT
public:
    // `confirmReset` asks whether to restore the built-in prompt.
    PromptPane(UserDefaults& defaults, Published<bool>& isRecording, std::function<void()> confirmReset,
               QWidget* parent = nullptr);

    // Whether the stored template, trimmed, is not empty.
    static bool isCustom(const UserDefaults& defaults);

private:
    void storeEdit();
    void refresh();

    UserDefaults& m_defaults;
    Published<bool>& m_isRecording;
    std::function<void()> m_confirmReset;
    QueuedRefresh m_refresh{this, [this] { refresh(); }};
    Subscription m_recording;

    SettingsLockNotice* m_lockNotice;
    QWidget* m_content;
    QPlainTextEdit* m_editor;
    QPushButton* m_resetButton;
    QLabel* m_statusSymbol;
    QLabel* m_statusText;
};
