#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class ExternalAIPromptPopover;
class Pasteboard;
class QAbstractButton;

// Hands a meeting's transcript to an external AI chat site: a click opens a
// small popover of destinations; choosing one puts a question prompt with the
// transcript on the clipboard and opens the site's chat in the browser, where
// the user pastes it. Nothing is sent by the application itself.
//
// The owner supplies the button (its label and style), the transcript and the
// meeting title, and may be told which destination was chosen. The button is
// disabled while the transcript is blank. Main thread only.
class ExternalAIPromptButton : public QWidget {
    Q_OBJECT
public:
    enum class Destination { chatGPT, claude, gemini };
    static QList<Destination> allDestinations();
    // "ChatGPT", "Claude", "Gemini": the row text and what onComplete receives.
    static QString rawValue(Destination destination);
    // The site's chat start page.
    static QUrl chatURL(Destination destination);

    // Takes `button` into itself.
    ExternalAIPromptButton(QAbstractButton* button, Pasteboard& pasteboard, QWidget* parent = nullptr);

    void setTranscript(const QString& transcript);
    void setMeetingTitle(const std::optional<QString>& title);
    void setOnComplete(std::function<void(const QString&)> onComplete);

    QString trimmedTranscript() const { return m_transcript.trimmed(); }
    QString promptText() const;
    static QString promptText(const QString& transcript, const std::optional<QString>& meetingTitle);
    // Clipboard, browser, callback, and the popover closes.
    void sendPrompt(Destination destination);

    QAbstractButton& button() const { return *m_button; }
    // The open popover, or none.
    ExternalAIPromptPopover* popover() const { return m_popover; }
    void showPopover();

private:
    QAbstractButton* m_button;
    Pasteboard& m_pasteboard;
    QString m_transcript;
    std::optional<QString> m_meetingTitle;
    std::function<void(const QString&)> m_onComplete;
    ExternalAIPromptPopover* m_popover = nullptr;
};
