/*
 * Wraps a button whose click opens a list of chat sites and turns the choice into a prompt on the
 * clipboard and an opened web page. The transcript and title are only stored when set; the prompt
 * is put together from them at the moment of sending. The popover is built on first use and its
 * choice comes back to sendPrompt, which also closes it.
 */
#include "ExternalAIPromptButton.h"

#include "ExternalAIPromptPopover.h"
#include "platform/Pasteboard.h"
#include "store/Note.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QHBoxLayout>

namespace {
// Ends by opening a code fence, which promptText closes after the transcript; the two must be
// changed together.
const QString instructions =
    QStringLiteral("I will ask questions about the following meeting transcript. Answer using only the transcript "
                   "below. If something is not stated clearly in the transcript, say that it is not mentioned.\n\n"
                   "Transcript:\n```text\n");
} // namespace

QList<ExternalAIPromptButton::Destination> ExternalAIPromptButton::allDestinations() {
    return {Destination::chatGPT, Destination::claude, Destination::gemini};
}

QString ExternalAIPromptButton::rawValue(Destination destination) {
    switch (destination) {
    case Destination::chatGPT:
        return QStringLiteral("ChatGPT");
    case Destination::claude:
        return QStringLiteral("Claude");
    case Destination::gemini:
        return QStringLiteral("Gemini");
    }
    return {};
}

// Gives only the page's address; the prompt is not part of it and travels by clipboard.
QUrl ExternalAIPromptButton::chatURL(Destination destination) {
    switch (destination) {
    case Destination::chatGPT:
        return QUrl(QStringLiteral("https://chatgpt.com/"));
    case Destination::claude:
        return QUrl(QStringLiteral("https://claude.ai/new"));
    case Destination::gemini:
        return QUrl(QStringLiteral("https://gemini.google.com/app"));
    }
    return {};
}

// The pasteboard is held by reference and must outlive this widget.
ExternalAIPromptButton::ExternalAIPromptButton(QAbstractButton* button, Pasteboard& pasteboard, QWidget* parent)
    : QWidget(parent), m_button(button), m_pasteboard(pasteboard) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_button->setParent(this);
    // There is no transcript yet; setTranscript enables the button once it gets more than white
    // space.
    m_button->setEnabled(false);
    connect(m_button, &QAbstractButton::clicked, this, &ExternalAIPromptButton::showPopover);
}

void ExternalAIPromptButton::setTranscript(const QString& transcript) {
    m_transcript = transcript;
    m_button->setEnabled(!trimmedTranscript().isEmpty());
}

void ExternalAIPromptButton::setMeetingTitle(const std::optional<QString>& title) {
    m_meetingTitle = title;
}

void ExternalAIPromptButton::setOnComplete(std::function<void(const QString&)> onComplete) {
    m_onComplete = std::move(onComplete);
}

QString ExternalAIPromptButton::promptText() const {
    return promptText(m_transcript, m_meetingTitle);
}

// A title " Standup " with the transcript "Hi" gives "Meeting title: Standup", a blank line, the
// instructions, "Hi" and the closing fence. The title line is left out when the title is missing,
// blank or the untitled placeholder.
QString ExternalAIPromptButton::promptText(const QString& transcript, const std::optional<QString>& meetingTitle) {
    const QString body = instructions + transcript.trimmed() + QStringLiteral("\n```");
    const QString title = meetingTitle ? meetingTitle->trimmed() : QString();
    if (title.isEmpty() || title == untitledMeetingTitle)
        return body;
    return QStringLiteral("Meeting title: ") + title + QStringLiteral("\n\n") + body;
}

void ExternalAIPromptButton::sendPrompt(Destination destination) {
    // The clipboard is filled before the browser opens, so the prompt is ready to paste when the
    // page comes up.
    m_pasteboard.clearContents();
    m_pasteboard.setString(promptText());
    // Whether a browser opened or not, the prompt is on the clipboard.
    QDesktopServices::openUrl(chatURL(destination));
    if (m_onComplete)
        m_onComplete(rawValue(destination));
    if (m_popover)
        m_popover->close();
}

void ExternalAIPromptButton::showPopover() {
    // Callers can reach this without the button, so its disabled state alone does not keep a blank
    // transcript out.
    if (trimmedTranscript().isEmpty())
        return;
    if (!m_popover) {
        m_popover = new ExternalAIPromptPopover(this);
        connect(m_popover, &ExternalAIPromptPopover::destinationChosen, this,
                [this](Destination destination) { sendPrompt(destination); });
        // Clears the plain pointer when the popover is destroyed, so popover() reports none and
        // the next click builds a new one.
        connect(m_popover, &QObject::destroyed, this, [this] { m_popover = nullptr; });
    }
    m_popover->showBelow(*m_button);
}
