/*
 * Checks the rules that turn a meeting's phase into offered tabs, a selected tab and status texts,
 * with plain values and no widgets. Each row spells its phase as a string of letters, which
 * phase() turns into flags. The tabs offered and the switch depend on the phase alone, while a
 * MeetingTabs object also remembers the last phase it followed, so its result depends on the step
 * from one phase to the next.
 */
#include "ui/meeting/MeetingTabs.h"

#include <QTest>

// NotesTab and MeetingPhase are declared as metatypes so that QVariant, which carries test data,
// can hold them.
Q_DECLARE_METATYPE(NotesTab)
Q_DECLARE_METATYPE(MeetingPhase)

namespace {
// A phase from its flags' initials: a(ctive) r(ecording) w(aiting) g(enerating) s(ummary) n(otes asked),
// c(ompleted with words not transcribed yet), h(eld words), u(nsaved: stopped, its save failed).
MeetingPhase phase(const QString& flags) {
    // The first five flags are filled by position, so their order must match the order of
    // MeetingPhase's members; the rest are set by name. Letters may come in any order and a
    // missing one means false: "awh" is active, waiting and words held, and an empty string sets
    // no flag.
    MeetingPhase phase{flags.contains('a'), flags.contains('r'), flags.contains('w'), flags.contains('g'),
                       flags.contains('s')};
    phase.notesAsked = flags.contains('n');
    phase.beingCompleted = flags.contains('c');
    phase.wordsHeld = flags.contains('h');
    phase.leftUnsaved = flags.contains('u');
    return phase;
}
} // namespace

// The meeting screen's tabs and status card as the meeting's state changes.
class tst_MeetingTabs : public QObject {
    Q_OBJECT
private slots:
    void offeredTabs_data() {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QList<NotesTab>>("tabs");
        QTest::addColumn<bool>("switchShown");
        const QList<NotesTab> all{NotesTab::transcript, NotesTab::myNotes, NotesTab::aiSummary};
        QTest::newRow("stored meeting") << "" << all << true;
        // Without "a" the recording belongs to another meeting and takes no tab away from this
        // one.
        QTest::newRow("another meeting records") << "r" << all << true;
        // A single offered tab leaves nothing to switch between, so the switch is hidden.
        QTest::newRow("active, recording") << "ar" << QList<NotesTab>{NotesTab::myNotes} << false;
        QTest::newRow("active, generating")
            << "ag" << QList<NotesTab>{NotesTab::myNotes, NotesTab::aiSummary} << true;
        // Its save failed: the words the session holds are shown as a stored meeting's are.
        QTest::newRow("active, left unsaved") << "au" << all << true;
    }
    void offeredTabs() {
        QFETCH(QString, flags);
        QFETCH(QList<NotesTab>, tabs);
        QFETCH(bool, switchShown);
        // The lists are compared in order too, so a row fails when the right tabs come in the
        // wrong sequence.
        QCOMPARE(MeetingTabs::available(phase(flags)), tabs);
        QCOMPARE(MeetingTabs::showsSwitch(phase(flags)), switchShown);
    }

    // From a selection in one state to the next state: what stays selected,
    // and whether the meeting became or stopped being the session's.
    void followsTheSession_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<NotesTab>("selected");
        QTest::addColumn<QString>("after");
        QTest::addColumn<NotesTab>("expected");
        QTest::addColumn<bool>("activeChanged");
        // An active meeting does not offer the transcript, so the selection falls back to My
        // Notes. The next row keeps AI Summary, which is still offered.
        QTest::newRow("transcript, meeting resumed")
            << "" << NotesTab::transcript << "a" << NotesTab::myNotes << true;
        QTest::newRow("AI summary, meeting resumed")
            << "" << NotesTab::aiSummary << "a" << NotesTab::aiSummary << true;
        // Recording leaves only My Notes, so the selection moves, yet the result is false: the
        // meeting was the session's before and after.
        QTest::newRow("AI summary, recording starts")
            << "a" << NotesTab::aiSummary << "ar" << NotesTab::myNotes << false;
        QTest::newRow("recording ends") << "ar" << NotesTab::myNotes << "a" << NotesTab::myNotes << false;
        QTest::newRow("meeting finished") << "a" << NotesTab::myNotes << "" << NotesTab::myNotes << true;
        // Two things together move the selection to AI Summary: "g" goes away and "s" is there.
        // The rows below take away one condition each: no summary, not the active meeting, or
        // still generating.
        QTest::newRow("notes generated") << "ag" << NotesTab::myNotes << "as" << NotesTab::aiSummary << false;
        QTest::newRow("generation ends blank")
            << "ag" << NotesTab::myNotes << "a" << NotesTab::myNotes << false;
        QTest::newRow("another meeting's notes generated")
            << "g" << NotesTab::transcript << "s" << NotesTab::transcript << false;
        QTest::newRow("summary arrives while generating")
            << "ag" << NotesTab::myNotes << "ags" << NotesTab::myNotes << false;
        QTest::newRow("another meeting records")
            << "" << NotesTab::transcript << "r" << NotesTab::transcript << false;
    }
    void followsTheSession() {
        QFETCH(QString, before);
        QFETCH(NotesTab, selected);
        QFETCH(QString, after);
        QFETCH(NotesTab, expected);
        QFETCH(bool, activeChanged);
        // The object starts in the earlier phase, so that the follow below sees a change and not a
        // first state.
        MeetingTabs tabs(phase(before));
        tabs.select(selected);
        QCOMPARE(tabs.follow(phase(after)), activeChanged);
        QCOMPARE(tabs.selected(), expected);
        // The same state again changes nothing.
        QVERIFY(!tabs.follow(phase(after)));
        QCOMPARE(tabs.selected(), expected);
    }

    // A screen opened on the meeting being recorded starts on My Notes once it checks.
    void ensureValidPicksAnOfferedTab_data() {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<NotesTab>("selected");
        QTest::addColumn<NotesTab>("expected");
        QTest::newRow("recording this meeting") << "ar" << NotesTab::aiSummary << NotesTab::myNotes;
        QTest::newRow("transcript of the active meeting") << "a" << NotesTab::transcript << NotesTab::myNotes;
        QTest::newRow("offered") << "a" << NotesTab::aiSummary << NotesTab::aiSummary;
        QTest::newRow("stored meeting") << "r" << NotesTab::transcript << NotesTab::transcript;
    }
    void ensureValidPicksAnOfferedTab() {
        QFETCH(QString, flags);
        QFETCH(NotesTab, selected);
        QFETCH(NotesTab, expected);
        MeetingTabs tabs(phase(flags));
        // AI Summary is the starting tab whatever the phase, even for "ar", which does not offer
        // it. Neither the constructor nor select corrects that; ensureValid does.
        QCOMPARE(tabs.selected(), NotesTab::aiSummary);
        tabs.select(selected);
        tabs.ensureValid(phase(flags));
        QCOMPARE(tabs.selected(), expected);
    }

    void statusCard_data() {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("progress");
        // Generating wins over waiting when both flags are set, and its progress line is the text
        // the caller passes in.
        QTest::newRow("generating") << "awg"
                                    << "AI is thinking"
                                    << "Generating title...";
        QTest::newRow("waiting for the transcript, notes asked") << "awn"
                                                                 << "Finalizing transcript"
                                                                 << "Preparing notes...";
        // A stop, or a quit, that writes no notes promises none.
        QTest::newRow("waiting for the transcript") << "aw"
                                                    << "Finalizing transcript"
                                                    << "Transcribing the last words...";
        // Its words wait for the model: nothing is being transcribed.
        QTest::newRow("waiting, words held") << "awh"
                                             << "Saving meeting"
                                             << "Its words are added once the transcription model is ready...";
        // Notes asked for win over held words: "awhn" reads like "awn", not like "awh".
        QTest::newRow("waiting, words held, notes asked") << "awhn"
                                                          << "Finalizing transcript"
                                                          << "Preparing notes...";
        // Whether an earlier run left the words or the model held them in this one.
        QTest::newRow("being completed") << "c"
                                         << "Completing transcript"
                                         << "Adding the words that were not transcribed yet...";
        // An empty title in a row stands for no card at all, not for a card with an empty title.
        QTest::newRow("active and idle") << "a"
                                         << ""
                                         << "";
        // Waiting and generating count only with "a", whereas the "c" row above gets its card
        // without it.
        QTest::newRow("another meeting generating") << "wg"
                                                    << ""
                                                    << "";
    }
    void statusCard() {
        QFETCH(QString, flags);
        QFETCH(QString, title);
        QFETCH(QString, progress);
        const auto texts = phase(flags).statusTexts(QStringLiteral("Generating title..."));
        QCOMPARE(texts.has_value(), !title.isEmpty());
        // With no card expected and none given there is nothing to compare, and reading the empty
        // optional would be undefined.
        if (!texts)
            return;
        QCOMPARE(texts->title, title);
        QCOMPARE(texts->progress, progress);
    }
};

// Phases and tabs are plain values here, so the tests run without an application object or an
// event loop.
QTEST_APPLESS_MAIN(tst_MeetingTabs)
#include "tst_MeetingTabs.moc"
