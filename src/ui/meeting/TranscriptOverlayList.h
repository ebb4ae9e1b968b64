#pragma once

#include "TranscriptEntries.h"

#include <QPlainTextEdit>

class QVariantAnimation;

// The live transcript overlay's list: one row per entry (label above text),
// selectable, scrolled as a whole. New entries change only the rows that
// differ from those shown: a result landing at the end rewrites the last row
// or adds one, and the oldest rows leaving at the session's cap are taken
// from the top, so a long meeting costs the same per result as a short one,
// and the scroll position and a selection stay where they are. Only the lines
// in view are laid out.
//
// Main thread only.
class TranscriptOverlayList : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TranscriptOverlayList(QWidget* parent = nullptr);

    // With `keepAtEnd`, a list at its end stays there; otherwise the rows in
    // view stay where they are.
    void showEntries(const QList<TranscriptEntry>& entries, bool keepAtEnd = false);
    const QList<TranscriptEntry>& entries() const { return m_entries; }
    // Rewrites every row in the current appearance's colours.
    void restyle();

    // How far below the top of the visible area the content ends, in pixels;
    // `limit` when it ends there or further down.
    int contentBottom(int limit) const;
    bool isAtEnd() const;
    // Scrolls so that the end of the content is at the bottom of the visible area.
    void scrollToBottom(bool animated);
    bool isScrollAnimating() const;

signals:
    // The list was scrolled, by the user or the program. Not sent while an
    // animated scroll runs; once when it ends.
    void positionChanged();
    // The list came on screen.
    void shown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void writeRow(QTextCursor& cursor, int row, const TranscriptEntry& entry);
    void appendRow(QTextCursor& cursor, const TranscriptEntry& entry);
    void removeRows(QTextCursor& cursor, int from, int to);
    void replaceParagraphText(QTextCursor& cursor, int paragraph, const QString& text,
                              const QTextCharFormat& format);
    // How many of the shown rows leave from the top for `entries`; none when
    // the new rows do not follow on from them.
    int rowsLeavingAtTop(const QList<TranscriptEntry>& entries) const;

    QList<TranscriptEntry> m_entries;
    QVariantAnimation* m_scroll;
    // Where the running animated scroll started.
    int m_scrollStart = 0;
};
