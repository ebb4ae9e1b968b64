#pragma once

#include "platform/SingleShotTimer.h"
#include "transcription/TranscriptionResult.h"

#include <QList>
#include <QString>
#include <QWidget>

class AppButton;
class EmptyContentView;
class Pasteboard;
class QLabel;
class QPlainTextEdit;
class QStackedLayout;
class QToolButton;
class RoundedPanel;
class StatusIndicator;
class TranscriptOverlayList;

// The live transcript of the running meeting, as its floating bar opens it
// under the transcript button: "Transcript" with the status ("Live" or
// "Waiting") and a copy button, the entries of the session's results (or its
// plain transcript), and "Done". While the user stays at the end the list
// follows new results; once they have scrolled away, new results bring up
// "Latest", which takes them back to the end.
//
// It keeps only its two view flags: whether it follows the end and whether
// "Latest" shows. Each opening makes a new overlay, so both start afresh.
//
// Main thread only.
class TranscriptOverlayView : public QWidget {
    Q_OBJECT
public:
    static constexpr int overlayWidth = 420;
    // The content's bottom edge this close to the top of the visible area counts as the end.
    static constexpr int atEndLimit = 368;
    static const QString noTranscriptText;

    // What the overlay shows, handed in at every redraw of its presenter.
    struct Content {
        // The session's plain transcript, or noTranscriptText when it has none.
        QString transcript;
        // The results as the session shows them live (the newest 1000 at most).
        QList<TranscriptionResult> transcriptionMessages;
        // Every result the session kept, in time order: what the copy exports.
        QList<TranscriptionResult> allResults;
    };

    explicit TranscriptOverlayView(Pasteboard& pasteboard, QWidget* parent = nullptr,
                                   const SingleShotTimer::Factory& timers = SingleShotTimer::system());

    void setContent(const Content& content);
    // Keeps the overlay within `height`: the transcript box gives up height,
    // below its least only when that is all the room there is.
    void setHeightLimit(int height);

    // A blank transcript or exactly noTranscriptText; the results play no part.
    static bool isTranscriptEmpty(const QString& transcript);
    bool isTranscriptEmpty() const { return isTranscriptEmpty(m_transcript); }
    // "Waiting" while the transcript is empty, "Live" otherwise.
    QString transcriptStatus() const;
    bool isAutoScrolling() const { return m_isAutoScrolling; }
    bool showScrollButton() const { return m_showScrollButton; }

    // The export of every kept result, or the plain transcript when there are
    // no results, onto the pasteboard.
    void copyTranscript();
    // "Latest": follows the end again, which scrolls there.
    void showLatest();

    QLabel& statusLabel() const { return *m_status; }
    QLabel& hintLabel() const { return *m_hint; }
    QToolButton& copyButton() const { return *m_copy; }
    QToolButton& latestButton() const { return *m_latest; }
    AppButton& doneButton() const { return *m_done; }
    TranscriptOverlayList& list() const { return *m_list; }
    QPlainTextEdit& plainText() const { return *m_plainText; }
    EmptyContentView& emptyContent() const { return *m_empty; }
    QWidget* currentBoxContent() const;

signals:
    // "Done" was pressed: the presenter closes the overlay.
    void doneClicked();

private:
    void render();
    void relayout();
    void restyle();
    void listScrolled();
    void resultCountChanged();
    void setAutoScrolling(bool following);
    void setShowScrollButton(bool shown);

    Pasteboard& m_pasteboard;
    QString m_transcript;
    QList<TranscriptionResult> m_messages;
    QList<TranscriptionResult> m_allResults;
    bool m_hasContent = false;
    bool m_isAutoScrolling = true;
    bool m_showScrollButton = false;
    int m_heightLimit = QWIDGETSIZE_MAX;

    QLabel* m_title;
    StatusIndicator* m_liveDot;
    QLabel* m_status;
    QToolButton* m_copy;
    QLabel* m_hint;
    QWidget* m_hintRow;
    RoundedPanel* m_box;
    QStackedLayout* m_boxStack;
    EmptyContentView* m_empty;
    TranscriptOverlayList* m_list;
    QPlainTextEdit* m_plainText;
    QToolButton* m_latest;
    AppButton* m_done;
    // Brings the list to its end once it is first shown and laid out.
    SingleShotTimer* m_firstScroll;
};
