#pragma once

#include "TranscriptEntries.h"

#include <QPlainTextEdit>

// A read-only, selectable transcript: either speaker entries (label above
// text, as TranscriptEntryRow draws them) or one plain text. Only the lines
// in view are laid out, so a meeting of hours opens at once.
//
// Main thread only.
class TranscriptTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TranscriptTextView(QWidget* parent = nullptr);

    void showEntries(const QList<TranscriptEntry>& entries);
    void showPlainText(const QString& text);
    // Draws the shown content again in the current appearance's colours.
    void restyle();

private:
    QList<TranscriptEntry> m_entries;
    QString m_plainText;
    bool m_showsEntries = false;
};
