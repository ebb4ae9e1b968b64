/*
 * Shows a transcript as a placeholder, a list of entries or plain text, and decides whether the
 * list follows its end. setContent() stores the data, updates the list and calls render(), which
 * picks the page and fits the box into the height limit. Two inputs drive the scrolling:
 * listScrolled() sets the following flag from where the list stands, and resultCountChanged()
 * reads that flag to either scroll or bring up "Latest". Colours are set in restyle(), apart from
 * the status colour, which depends on the content and belongs to render().
 */
#include "TranscriptOverlayView.h"

#include "EmptyContentView.h"
#include "RoundedPanel.h"
#include "ScreenText.h"
#include "StatusIndicator.h"
#include "TintedSymbol.h"
#include "TranscriptEntries.h"
#include "TranscriptOverlayList.h"

#include "ui/components/AppButton.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"
#include "ui/components/PaletteRestyler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int emptyBoxHeight = 250;
constexpr int fullBoxHeight = 320;
// However little room the screen leaves, the box keeps a few lines.
constexpr int leastBoxHeight = 80;
// The list scrolls to its end this long after it comes on screen, once its rows are laid out.
constexpr int firstScrollDelayMs = 200;
// The corner of the style's tool button frame, which the focus ring follows.
constexpr qreal toolButtonRadius = 4;

// A slim scroll bar without arrows, as the desktop's overlay scrollers look.
QString slimScrollBar() {
    // The colour is fixed into the sheet when this is called, so restyle() has to build and set it
    // again.
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 2px 4px 0; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(Color::css(Color::withOpacity(Color::secondaryText(), 0.45)));
}

QHBoxLayout* row(QVBoxLayout* column, const QMargins& margins, int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    column->addLayout(layout);
    return layout;
}
} // namespace

const QString TranscriptOverlayView::noTranscriptText = QStringLiteral("No transcript available");

// Members are initialised in the order the class declares them: m_box has to stay declared ahead
// of m_empty, m_list and m_plainText, which take it as their parent.
TranscriptOverlayView::TranscriptOverlayView(Pasteboard& pasteboard, QWidget* parent,
                                             const SingleShotTimer::Factory& timers)
    : QWidget(parent), m_pasteboard(pasteboard),
      m_title(ScreenText::label(QStringLiteral("Transcript"), 15, QFont::DemiBold, this)),
      m_liveDot(new StatusIndicator(6, this)),
      m_status(ScreenText::label(QString(), 11, QFont::Medium, this)), m_copy(new QToolButton(this)),
      m_hint(ScreenText::label(QStringLiteral("Transcript appears once speech is detected"), 12,
                               QFont::Normal, this)),
      m_hintRow(new QWidget(this)), m_box(new RoundedPanel(0.4, 0.08, this)), m_boxStack(new QStackedLayout),
      m_empty(new EmptyContentView(QStringLiteral("captions.bubble"), QStringLiteral("No transcript"),
                                   QStringLiteral("Waiting for speech..."), {40, 15, 12}, m_box)),
      m_list(new TranscriptOverlayList(m_box)), m_plainText(new QPlainTextEdit(m_box)),
      m_latest(new QToolButton(this)),
      m_done(new AppButton(QStringLiteral("Done"), AppButton::ButtonType::primary,
                           AppButton::ButtonSize::small, this)) {
    setFixedWidth(overlayWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QHBoxLayout* header = row(column, QMargins(16, 14, 16, 10), 8);
    header->addWidget(m_title);
    header->addStretch();
    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    auto* word = new QHBoxLayout;
    word->setSpacing(4);
    word->addWidget(m_liveDot);
    word->addWidget(m_status);
    status->addLayout(word);
    status->addWidget(m_copy);
    header->addLayout(status);
    m_copy->setToolTip(QStringLiteral("Copy transcript"));
    m_copy->setAccessibleName(QStringLiteral("Copy transcript"));
    m_copy->setAutoRaise(true);
    FocusRingOverlay::attach(m_copy, toolButtonRadius);
    m_copy->setCursor(Qt::PointingHandCursor);
    m_copy->setIconSize(QSize(12, 12));
    connect(m_copy, &QToolButton::clicked, this, &TranscriptOverlayView::copyTranscript);

    // A widget of its own rather than a bare layout, so that render() can hide the hint together
    // with its margins.
    auto* hint = new QHBoxLayout(m_hintRow);
    hint->setContentsMargins(16, 0, 16, 10);
    hint->addWidget(m_hint);
    column->addWidget(m_hintRow);

    QHBoxLayout* box = row(column, QMargins(16, 0, 16, 0), 0);
    box->addWidget(m_box);
    auto* inside = new QVBoxLayout(m_box);
    inside->setContentsMargins(1, 1, 1, 1);
    inside->addLayout(m_boxStack);
    m_boxStack->addWidget(m_empty);
    m_boxStack->addWidget(m_list);
    m_boxStack->addWidget(m_plainText);
    // The words read as the transcript the title names.
    m_list->setAccessibleName(m_title->text());
    m_plainText->setAccessibleName(m_title->text());
    m_plainText->setReadOnly(true);
    // Has to follow setReadOnly(), which resets the flags to selection by mouse alone.
    m_plainText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_plainText->setUndoRedoEnabled(false);
    m_plainText->setFrameShape(QFrame::NoFrame);
    m_plainText->viewport()->setAutoFillBackground(false);
    m_plainText->document()->setDocumentMargin(12);
    m_plainText->setFont(ScreenText::font(m_plainText->font(), 13));
    connect(m_list, &TranscriptOverlayList::positionChanged, this, &TranscriptOverlayView::listScrolled);
    m_firstScroll = timers(this);
    connect(m_firstScroll, &SingleShotTimer::timeout, m_list, [list = m_list] { list->scrollToBottom(false); });
    // Sent each time the list comes on screen, so also when the first result replaces the
    // placeholder in an overlay that is already open.
    connect(m_list, &TranscriptOverlayList::shown, this,
            [this] { m_firstScroll->start(std::chrono::milliseconds(firstScrollDelayMs)); });

    QHBoxLayout* footer = row(column, QMargins(16, 12, 16, 12), 10);
    footer->addWidget(m_latest);
    footer->addStretch();
    footer->addWidget(m_done);
    m_latest->setText(QStringLiteral("Latest"));
    m_latest->setAccessibleName(QStringLiteral("Latest"));
    m_latest->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_latest->setIconSize(QSize(11, 11));
    m_latest->setAutoRaise(true);
    FocusRingOverlay::attach(m_latest, toolButtonRadius);
    m_latest->setCursor(Qt::PointingHandCursor);
    m_latest->setFont(ScreenText::font(m_latest->font(), 12, QFont::Medium));
    // Stays hidden until a result arrives while the list is not following, see
    // resultCountChanged().
    m_latest->hide();
    connect(m_latest, &QToolButton::clicked, this, &TranscriptOverlayView::showLatest);
    connect(m_done, &QAbstractButton::clicked, this, &TranscriptOverlayView::doneClicked);

    PaletteRestyler::attach(this, [this] { restyle(); });
    restyle();
    render();
}

// noTranscriptText is compared as a whole, because its letters would pass as visible text; the
// same words with a full stop added count as a transcript. A string without characters is empty
// too, since std::all_of holds for an empty range.
bool TranscriptOverlayView::isTranscriptEmpty(const QString& transcript) {
    if (transcript == noTranscriptText)
        return true;
    // Looks only as far as the first visible character: the transcript of a long meeting is large.
    return std::all_of(transcript.cbegin(), transcript.cend(),
                       [](QChar character) { return character.isSpace(); });
}

QString TranscriptOverlayView::transcriptStatus() const {
    return isTranscriptEmpty() ? QStringLiteral("Waiting") : QStringLiteral("Live");
}

// Going from 12 results to 13, the list gets no keepAtEnd and resultCountChanged() scrolls with an
// animation or shows "Latest". Going from 1000 to 1000 with one replaced, the count is the same,
// so keepAtEnd alone holds a following list at its end, and a list scrolled away gets neither a
// scroll nor the button.
void TranscriptOverlayView::setContent(const Content& content) {
    // Read before m_messages is overwritten below.
    const qsizetype previousCount = m_messages.size();
    // Compares storage, not elements, so an unchanged list costs nothing to recognise. It works
    // because m_messages keeps a shared copy: whoever then changes their own list detaches from
    // it. An equal list in other storage merely goes through showEntries() again.
    const bool resultsChanged = !m_hasContent || !content.transcriptionMessages.isSharedWith(m_messages);
    m_transcript = content.transcript;
    m_messages = content.transcriptionMessages;
    m_allResults = content.allResults;
    // A new result while following scrolls there below; at the session's cap, where the
    // oldest result leaves as one arrives, the list just stays at its end.
    if (resultsChanged)
        m_list->showEntries(TranscriptEntries::groupedEntries(m_messages),
                            m_isAutoScrolling && m_messages.size() == previousCount);
    // The rows are in place by now, so the list already has its content when this brings it to the
    // front.
    render();
    // The values the overlay opens with are no change.
    if (std::exchange(m_hasContent, true) && m_messages.size() != previousCount)
        resultCountChanged();
}

QWidget* TranscriptOverlayView::currentBoxContent() const {
    return m_boxStack->currentWidget();
}

// Works from the stored state alone, so it can be repeated whenever the content, the height limit
// or the colours change.
void TranscriptOverlayView::render() {
    const bool empty = isTranscriptEmpty();
    m_status->setText(transcriptStatus());
    m_liveDot->setVisible(!empty);
    ScreenText::setColor(*m_status, empty ? Color::secondaryText() : Color::primaryAccent());
    m_copy->setVisible(!empty);
    m_hintRow->setVisible(empty);
    // Emptiness rests on the transcript only: with a blank transcript the placeholder shows even
    // if there are results. The plain text is for a transcript that has no results.
    QWidget* content = empty                   ? static_cast<QWidget*>(m_empty)
                       : !m_messages.isEmpty() ? static_cast<QWidget*>(m_list)
                                               : m_plainText;
    // Setting the same text again would lose the reader's scroll position and selection.
    if (content == m_plainText && m_plainText->toPlainText() != m_transcript)
        m_plainText->setPlainText(m_transcript);
    m_boxStack->setCurrentWidget(content);
    const int wanted = empty ? emptyBoxHeight : fullBoxHeight;
    // Starts from the full height each time, so a box shortened under an earlier limit grows back
    // when the limit is raised. The size hint read below counts this height only after relayout().
    m_box->setFixedHeight(wanted);
    relayout();
    // Within the height limit, the box gives up what the overlay has too much.
    if (const int over = sizeHint().height() - m_heightLimit; over > 0) {
        // With a size hint 50 pixels over the limit, a box of 320 becomes 320 - 50 = 270.
        m_box->setFixedHeight(std::max(leastBoxHeight, wanted - over));
        relayout();
    }
}

void TranscriptOverlayView::relayout() {
    // Its rows are nested layouts, which keep their sizes until laid out again:
    // the size hint counts the new parts at once, so the popup is sized for
    // them before it is shown or before it grows.
    layout()->invalidate();
    layout()->activate();
}

// Renders at once, because the popup reads the size hint right after setting the limit.
void TranscriptOverlayView::setHeightLimit(int height) {
    m_heightLimit = height;
    render();
}

void TranscriptOverlayView::restyle() {
    // The icons are drawn as pixmaps in a fixed colour and for this pixel ratio, so new colours
    // mean new pixmaps.
    const qreal ratio = devicePixelRatioF();
    ScreenText::setColor(*m_title, Color::primaryText());
    m_liveDot->setColor(Color::primaryAccent());
    ScreenText::setColor(*m_hint, Color::withOpacity(Color::secondaryText(), 0.8));
    m_copy->setIcon(
        QIcon(TintedSymbol::pixmap(QStringLiteral("doc.on.doc"), Color::secondaryText(), 12, ratio)));
    m_empty->restyle();
    QPalette text = m_plainText->palette();
    text.setColor(QPalette::Text, Color::primaryText());
    m_plainText->setPalette(text);
    m_list->restyle();
    m_list->verticalScrollBar()->setStyleSheet(slimScrollBar());
    m_plainText->verticalScrollBar()->setStyleSheet(slimScrollBar());
    m_latest->setIcon(QIcon(
        TintedSymbol::pixmap(QStringLiteral("arrow.down.circle.fill"), Color::primaryAccent(), 11, ratio)));
    m_latest->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }")
            .arg(Color::css(Color::primaryAccent())));
    // Brings the status colour up to date, which depends on whether the transcript is empty.
    render();
}

void TranscriptOverlayView::copyTranscript() {
    // The whole meeting, not only the newest results the list shows.
    const QList<TranscriptionResult>& results = m_allResults.isEmpty() ? m_messages : m_allResults;
    // When the session has no live results, an empty list goes along with the transcript, even if
    // m_allResults holds some: the copy then matches the plain text on screen.
    TranscriptEntries::copyTranscript(m_messages.isEmpty() ? QList<TranscriptionResult>() : results,
                                      m_transcript, m_pasteboard);
}

void TranscriptOverlayView::listScrolled() {
    // contentBottom() returns the limit itself for anything at or beyond it, so a smaller value
    // means the end is near. In the full box the visible area is about 320 - 2 = 318 pixels high,
    // so the list may be scrolled up by nearly 368 - 318 = 50 pixels and still count as at its
    // end.
    if (m_list->contentBottom(atEndLimit) < atEndLimit) {
        setShowScrollButton(false);
        setAutoScrolling(true);
    } else {
        // "Latest" is left as it is: scrolling away does not bring it up, only the next change in
        // the number of results does.
        setAutoScrolling(false);
    }
}

// Runs on a changed count only, so a last result that is merely rewritten does not bring up
// "Latest".
void TranscriptOverlayView::resultCountChanged() {
    if (m_isAutoScrolling)
        m_list->scrollToBottom(true);
    else
        setShowScrollButton(true);
}

void TranscriptOverlayView::showLatest() {
    // "Latest" shows only while the list is not following, so a click on it finds the flag false
    // and this call does start the scroll.
    setAutoScrolling(true);
    setShowScrollButton(false);
}

void TranscriptOverlayView::setAutoScrolling(bool following) {
    // This return also ends the circle: an animated scroll reports its position when it finishes,
    // listScrolled() then asks to follow again, and without the check that would start another
    // scroll.
    if (following == m_isAutoScrolling)
        return;
    // Set before scrolling, so a position reported during the call meets the new state.
    m_isAutoScrolling = following;
    if (following)
        m_list->scrollToBottom(true);
}

void TranscriptOverlayView::setShowScrollButton(bool shown) {
    // Kept apart from the button's own visibility, since isVisible() is also false whenever the
    // overlay itself is not on screen.
    m_showScrollButton = shown;
    m_latest->setVisible(shown);
}
