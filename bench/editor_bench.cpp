// Opens the meeting screen of a saved 3-hour meeting (two sources, 10 s chunks:
// 2,160 results of about 25 words) with Markdown notes of 50, 100, 200 and
// 400 KB, offscreen, and prints the time to the first paint of the notes and
// (at 50 KB) of the transcript, after one small meeting has been opened so the
// process's one-time font and theme loading is not counted. At each size it
// then types 500 characters into the middle of the notes one key at a time and
// prints each keystroke's main-thread time: the key's handling (the edit, the
// re-highlight, the save scheduling) and, with it, the repaint and whatever
// else the event loop runs before the next key.

#include "BenchSession.h"
#include "ProcessUsage.h"

#include "support/RegisteredMeetingScreens.h"
#include "store/MeetingsViewModel.h"
#include "ui/meeting/MarkdownEditorView.h"
#include "ui/meeting/MeetingView.h"
#include "ui/meeting/NotesEditor.h"
#include "ui/meeting/TranscriptBox.h"
#include "ui/meeting/TranscriptTextView.h"
#include "ui/navigation/NavigationState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <time.h>

namespace {

constexpr int chunkSeconds = 10;
constexpr int meetingSeconds = 3 * 3600;
constexpr int notesKilobytes[] = {50, 100, 200, 400};
constexpr int keystrokes = 500;

using Bench::percentile;

// The main thread's CPU time: what a keystroke costs when the machine is shared
// and the wall-clock time also counts the waits for a core.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
using Bench::words;

// Headings, lists, emphasis, code and quotes, as meeting notes have them.
QString markdownNotes(std::mt19937& random, int bytes) {
    QString notes;
    for (int section = 1; notes.size() < bytes; ++section) {
        notes += QStringLiteral("## Section %1\n\n%2 *%3* and **%4**, see `item_%1`.\n\n")
                     .arg(section)
                     .arg(words(random, 30), words(random, 2), words(random, 3));
        for (int item = 0; item < 4; ++item)
            notes += QStringLiteral("- %1 [link](https://example.com/%2)\n").arg(words(random, 8)).arg(item);
        notes += QStringLiteral("\n> %1\n\n```\n%2\n```\n\n").arg(words(random, 12), words(random, 6));
    }
    return notes;
}

Note savedMeeting(std::mt19937& random, int notesBytes) {
    Note note;
    note.title = QStringLiteral("Three hours");
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-meetingSeconds);
    QList<TranscriptionResult> results;
    QStringList plain;
    for (int chunk = 0; chunk * chunkSeconds < meetingSeconds; ++chunk)
        for (const char* source : {"system", "mic"}) {
            results.append(TranscriptionResult{words(random, 25) + QLatin1Char('.'),
                                               start.addSecs(qint64(chunk) * chunkSeconds), false, chunk,
                                               QString::fromLatin1(source), false});
            plain.append(results.last().text);
        }
    note.structuredTranscript = QString::fromUtf8(TranscriptionResult::encodeArray(results));
    note.rawTranscript = plain.join(QStringLiteral("\n\n"));
    note.userNotes = markdownNotes(random, notesBytes);
    note.formattedNotes = markdownNotes(random, notesBytes);
    return note;
}

// Counts the paints of a widget.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Builds and shows the screen on `tab` and returns the milliseconds until `painted` has been painted.
double openUntilPainted(MeetingView*& view, const std::function<MeetingView*()>& make, NotesTab tab,
                        const std::function<QWidget*(MeetingView&)>& painted) {
    QElapsedTimer timer;
    timer.start();
    view = make();
    view->setSelectedNotesTab(tab);
    PaintWatch watch(painted(*view));
    view->resize(1320, 860);
    view->show();
    while (watch.paints == 0)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const Bench::Home home;
    QApplication app(argc, argv);
    Bench::Session bench(home);
    DatabaseNotifier& notifier = bench.notifier;
    MeetingsViewModel viewModel(notifier);
    NavigationState navigation;

    std::mt19937 random(20250105);
    const MeetingScreenServices services = RegisteredMeetingScreens::meetingScreen(
        bench.session, bench.manager, notifier, bench.databaseManager, bench.defaults, bench.center);

    MeetingView* view = nullptr;
    Note small;
    small.title = QStringLiteral("Warm-up");
    small.userNotes = QStringLiteral("# Hello");
    notifier.saveNote(small, true);
    notifier.waitForPendingWrites();
    openUntilPainted(
        view, [&] { return new MeetingView(small, viewModel, navigation, nullptr, services); }, NotesTab::myNotes,
        [](MeetingView& screen) { return screen.myNotesEditor().view().viewport(); });
    delete view;
    QApplication::processEvents();

    std::printf("editor_bench: %lld transcript results over %d h; %d keys typed into the middle of the notes\n",
                qint64(meetingSeconds / chunkSeconds * 2), meetingSeconds / 3600, keystrokes);
    for (const int kilobytes : notesKilobytes) {
        const Note note = savedMeeting(random, kilobytes * 1024);
        notifier.saveNote(note, true);
        notifier.waitForPendingWrites();
        QApplication::processEvents();
        const auto make = [&] { return new MeetingView(note, viewModel, navigation, nullptr, services); };
        if (kilobytes == notesKilobytes[0]) {
            const double transcriptMs = openUntilPainted(view, make, NotesTab::transcript, [](MeetingView& screen) {
                return screen.transcriptBox().textView().viewport();
            });
            delete view;
            QApplication::processEvents();
            std::printf("open to first paint, Transcript tab: %7.1f ms\n", transcriptMs);
        }
        const double notesMs = openUntilPainted(view, make, NotesTab::myNotes, [](MeetingView& screen) {
            return screen.myNotesEditor().view().viewport();
        });

        MarkdownEditorView& editor = view->myNotesEditor().view();
        editor.setFocus();
        QTextCursor middle(editor.document());
        middle.setPosition(int(editor.toPlainText().size() / 2));
        editor.setTextCursor(middle);
        const QString typed = QStringLiteral("Notes about *the plan* and `code` for **Friday**, then a new line.\n");
        std::vector<double> perKey;
        std::vector<double> handling;
        std::vector<double> perKeyCpu;
        QElapsedTimer timer;
        for (int i = 0; i < keystrokes; ++i) {
            const QChar character = typed[i % typed.size()];
            const int key = character == QLatin1Char('\n') ? Qt::Key_Return : int(character.toUpper().unicode());
            const QString text = character == QLatin1Char('\n') ? QStringLiteral("\r") : QString(character);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            const double cpuStart = threadCpuMs();
            timer.start();
            QApplication::sendEvent(&editor, &press);
            QApplication::sendEvent(&editor, &release);
            handling.push_back(double(timer.nsecsElapsed()) / 1e6);
            QApplication::processEvents();
            perKey.push_back(double(timer.nsecsElapsed()) / 1e6);
            perKeyCpu.push_back(threadCpuMs() - cpuStart);
        }

        std::printf("\n%d KB of notes: %lld characters in %d lines\n", kilobytes,
                    qint64(editor.toPlainText().size()), editor.document()->blockCount());
        std::printf("  open to first paint, My Notes tab: %7.1f ms\n", notesMs);
        std::printf("  keystroke handling:         p50 %6.2f ms  p95 %6.2f ms  max %6.2f ms\n",
                    percentile(handling, 0.50), percentile(handling, 0.95),
                    *std::max_element(handling.begin(), handling.end()));
        std::printf("  keystroke with its repaint: p50 %6.2f ms  p95 %6.2f ms  max %6.2f ms\n",
                    percentile(perKey, 0.50), percentile(perKey, 0.95),
                    *std::max_element(perKey.begin(), perKey.end()));
        std::printf("  the same, main-thread CPU:  p50 %6.2f ms  p95 %6.2f ms  max %6.2f ms\n",
                    percentile(perKeyCpu, 0.50), percentile(perKeyCpu, 0.95),
                    *std::max_element(perKeyCpu.begin(), perKeyCpu.end()));
        std::fflush(stdout);
        delete view;
        QApplication::processEvents();
    }
    std::printf("\npeak memory: %ld MB\n", ProcessUsage::peakKilobytes() / 1024);
    return 0;
}
