#include "support/ManualClock.h"
#include "ui/meeting/MarkdownEditorView.h"
#include "ui/meeting/MeetingTabPages.h"
#include "ui/meeting/NotesEditor.h"
#include "ui/meeting/TranscriptBox.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(NotesTab)

// The pages behind the meeting screen's tabs, their delay on the test's clock.
class tst_MeetingTabPages : public QObject {
    Q_OBJECT
    ManualClock clock;

    std::unique_ptr<MeetingTabPages> shownPages() {
        auto pages = std::make_unique<MeetingTabPages>(clock.timers());
        pages->resize(600, 500);
        pages->show();
        return pages;
    }

private slots:
    void eachTabShowsItsPage_data() {
        QTest::addColumn<NotesTab>("tab");
        QTest::newRow("transcript") << NotesTab::transcript;
        QTest::newRow("my notes") << NotesTab::myNotes;
        QTest::newRow("AI summary") << NotesTab::aiSummary;
    }
    void eachTabShowsItsPage() {
        QFETCH(NotesTab, tab);
        auto pages = shownPages();
        pages->showTab(tab);
        QCOMPARE(pages->transcriptBox().isVisible(), tab == NotesTab::transcript);
        QCOMPARE(pages->myNotesEditor().isVisible(), tab == NotesTab::myNotes);
        QCOMPARE(pages->aiSummaryEditor().isVisible(), tab == NotesTab::aiSummary);
    }

    // Both notes editors scroll their text without scroll bars.
    void notesEditorsShowNoScrollBars() {
        auto pages = shownPages();
        for (const NotesEditor* editor : {&pages->myNotesEditor(), &pages->aiSummaryEditor()}) {
            QTRY_COMPARE(editor->view().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(editor->view().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }
    }

    // The editor on screen takes a text from outside after the debounce
    // interval; the one off screen at once.
    void textsFromOutsideWaitOnlyOnScreen() {
        auto pages = shownPages();
        pages->showTab(NotesTab::aiSummary);
        pages->setDebounceInterval(0.5);
        pages->setTexts(QStringLiteral("notes"), QStringLiteral("# Summary"));
        QCOMPARE(pages->myNotesEditor().view().toPlainText(), QStringLiteral("notes"));
        clock.advance(std::chrono::milliseconds(499));
        QCOMPARE(pages->aiSummaryEditor().view().toPlainText(), QString());
        clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(pages->aiSummaryEditor().view().toPlainText(), QStringLiteral("# Summary"));
    }

    // Typing is reported from the editor it happened in, at once when asked.
    void typingIsReportedPerEditor() {
        auto pages = shownPages();
        QSignalSpy notes(pages.get(), &MeetingTabPages::notesEdited);
        QSignalSpy aiNotes(pages.get(), &MeetingTabPages::aiNotesEdited);
        pages->showTab(NotesTab::myNotes);
        QTest::keyClicks(&pages->myNotesEditor().view(), "typed");
        pages->reportTypedText();
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first().first().toString(), QStringLiteral("typed"));
        QCOMPARE(aiNotes.size(), 0);
        // Nothing new to report.
        pages->reportTypedText();
        QCOMPARE(notes.size(), 1);
    }
};

QTEST_MAIN(tst_MeetingTabPages)
#include "tst_MeetingTabPages.moc"
