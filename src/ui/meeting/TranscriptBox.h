#pragma once

#include "RoundedPanel.h"
#include "TranscriptEntries.h"

class QLabel;
class QStackedLayout;
class QToolButton;
class TranscriptTextView;

// The meeting screen's transcript tab: the speaker rows, or the plain
// transcript when there are no results, or the "No transcript" placeholder;
// with a copy button in the top-right corner while there is a transcript.
class TranscriptBox : public RoundedPanel {
    Q_OBJECT
public:
    explicit TranscriptBox(QWidget* parent = nullptr);

    // Entries win over the plain text; nothing to show gives the placeholder.
    void showTranscript(bool hasTranscript, const QList<TranscriptEntry>& entries, const QString& plainTranscript);
    void restyle();

    TranscriptTextView& textView() const { return *m_text; }
    QToolButton& copyButton() const { return *m_copy; }

signals:
    void copyRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCopyButton();
    void styleCopyButton();

    QStackedLayout* m_stack;
    QWidget* m_placeholder;
    QLabel* m_placeholderIcon;
    QLabel* m_placeholderTitle;
    QLabel* m_placeholderDescription;
    TranscriptTextView* m_text;
    QToolButton* m_copy;
};
