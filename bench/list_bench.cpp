// Fills a temporary notes file (default 10,000 notes with transcripts of about
// 6,000 words; `list_bench [notes] [words] [searches]`) and prints, for the
// meetings list shown offscreen: the time from start to the list's first
// paint, the time from a search's debounce firing to its rows painted (plain
// word, prefixed word, transcript word, each searched 40 times by default so
// that p95 is not just the slowest one; p50 and p95), the time to paint one
// screenful while scrolling (p95), and the time from later hits scrolled on
// screen to their excerpts painted.

#include "BenchNotes.h"
#include "NoSpeechEngine.h"

#include "audio/AudioSourceManager.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/MeetingsViewModel.h"
#include "store/SQLiteManager.h"
#include "store/SearchResult.h"
#include "support/RegisteredMeetingScreens.h"
#include "support/SessionServices.h"
#include "transcription/CombinedTranscriptionService.h"
#include "transcription/OpenAIKeySource.h"
#include "transcription/RecordingManager.h"
#include "ui/components/ToolbarSearchField.h"
#include "ui/meetings/MeetingRowsView.h"
#include "ui/meetings/MeetingsListModel.h"
#include "ui/meetings/MeetingsListView.h"
#include "ui/navigation/MeetingsNavigation.h"
#include "ui/navigation/NavigationState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace {

using BenchNotes::percentile;

// Notes of `words` words of transcript, three hours apart.
Note makeNote(BenchNotes::TextGenerator& text, int index, int words) {
    Note note;
    note.title = text.title();
    note.rawTranscript = text.words(words);
    note.formattedNotes = text.words(150);
    note.userNotes = text.words(40);
    note.totalMeetingTime = 1800;
    note.createdAt = QDateTime(QDate(2022, 1, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(index) * 3 * 3600);
    note.updatedAt = note.createdAt;
    return note;
}

// Counts the rows viewport's paints, and times the first one that shows rows
// made after the clock started.
class PaintCounter : public QObject {
public:
    int paints = 0;
    QElapsedTimer clock;
    // From the store's answer on: the list's own share.
    QElapsedTimer answered;
    bool hasAnswer = false;
    bool rowsChanged = false;
    std::optional<double> firstPaintMs;
    std::optional<double> answeredToPaintMs;
    void start() {
        firstPaintMs.reset();
        answeredToPaintMs.reset();
        hasAnswer = false;
        rowsChanged = false;
        clock.start();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        ++paints;
        if (clock.isValid() && rowsChanged && !firstPaintMs) {
            firstPaintMs = clock.nsecsElapsed() / 1e6;
            answeredToPaintMs = answered.nsecsElapsed() / 1e6;
        }
        return false;
    }
};

void waitFor(const std::function<bool()>& done) {
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int notes = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int words = argc > 2 ? std::atoi(argv[2]) : 6000;
    const int searches = argc > 3 ? std::max(1, std::atoi(argv[3])) : 40;
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.sqlite");
    QElapsedTimer timer;
    timer.start();
    { SQLiteManager create(path); }
    BenchNotes::TextGenerator text(7);
    BenchNotes::insert(path, notes, [&](int i) { return makeNote(text, i, words); });
    std::printf("setup: %d notes of about %d words in %.1f s\n", notes, words, timer.elapsed() / 1000.0);

    timer.restart();
    UserDefaults defaults(SettingsFileWriter::shared(), dir.filePath("defaults.json"));
    SQLiteManager sqlite(path);
    DatabaseManager manager(sqlite, defaults);
    DatabaseNotifier notifier(manager);
    MeetingsViewModel model(notifier);
    NotificationCenter center;
    NoSpeechEngine speech;
    RecordingManager recordingManager(
        defaults, AudioSourceManager::shared(), speech, MicrophoneAuthorization::shared(), [] { return false; },
        [&speech](RecordingManager::TranscriptionServiceSetup setup) {
            // No cloud key and no speech engine: the list never records.
            const CombinedTranscriptionService::Collaborators collaborators{
                .recognizers = speech,
                .keySource = OpenAIKeySource{.apiKey = [] { return std::optional<QString>(); },
                                             .hasValidAPIKey = [] { return false; }}};
            return CombinedTranscriptionService::create(setup.resultCallback, setup.errorCallback, setup.method,
                                                        setup.whisperKitModelSize, std::nullopt, collaborators);
        });
    SessionServices::NoNotesProvider noNotes(defaults);
    RecordingViewModel session(
        SessionServices::session(recordingManager, notifier, manager, center, noNotes.services()));
    MeetingsNavigation navigation;
    NavigationState navigationState;
    Published<bool> showRecordingError{false};
    MeetingsListView list(navigation, model, recordingManager, navigationState, showRecordingError, nullptr,
                          RegisteredMeetingScreens::meetingsList(
                              session, notifier, manager, center,
                              RegisteredMeetingScreens::meetingScreen(session, recordingManager, notifier, manager,
                                                                      defaults, center)));
    int loads = 0;
    auto countingLoads = notifier.isLoading.subscribe([&loads](bool loading) { loads += loading; });
    PaintCounter counter;
    MeetingRowsView& rowsView = *list.findChild<MeetingRowsView*>();
    ToolbarSearchField& searchField = *list.findChild<ToolbarSearchField*>();
    rowsView.viewport()->installEventFilter(&counter);
    list.resize(900, 700);
    list.show();
    waitFor([&] { return counter.paints > 0 && rowsView.rows().rowCount() > 0; });
    std::printf("start to first paint of %d rows: %.0f ms (%d loads of all notes)\n",
                rowsView.rows().rowCount(), timer.nsecsElapsed() / 1e6, loads);
    {
        // The list's own share of the first paint: rows from the loaded notes, laid out and painted.
        QElapsedTimer rebuild;
        rebuild.start();
        rowsView.rows().showDayGroups(model.filteredMeetings.value());
        rowsView.layOutRows();
        rowsView.viewport()->repaint();
        std::printf("rows built, laid out and painted from loaded notes: %.1f ms\n", rebuild.nsecsElapsed() / 1e6);
    }

    // The list holds no texts: the words to search for come from the notes read whole.
    const auto loaded = manager.loadNotes().value();
    std::mt19937 random(11);
    const auto pickNote = [&] { return loaded.at(std::uniform_int_distribution<int>(0, int(loaded.size()) - 1)(random)); };
    const auto lastWord = [](const QString& text) { return text.section(QLatin1Char(' '), -2, -2); };
    const std::pair<const char*, std::function<QString()>> kinds[] = {
        {"plain word", [&] { return pickNote().title.section(QLatin1Char(' '), 0, 0); }},
        {"prefixed word", [&] { return QStringLiteral("mynotes:") + lastWord(pickNote().userNotes); }},
        {"transcript word", [&] { return QStringLiteral("transcript:") + lastWord(pickNote().rawTranscript); }},
    };
    // Typed into the field: the clock starts when the debounce hands the query to the model.
    auto started = model.searchQuery.subscribe([&counter](const QString&) { counter.start(); });
    // The rows of the previous query stay until the store answers; only rows made from the answer count.
    auto answered = model.searchResults.subscribe([&counter](const QList<SearchResult>&) {
        counter.hasAnswer = true;
        counter.answered.start();
    });
    QObject::connect(&rowsView.rows(), &QAbstractItemModel::modelReset,
                     [&counter] { counter.rowsChanged = counter.hasAnswer; });
    for (const auto& [label, query] : kinds) {
        std::vector<double> times;
        std::vector<double> listShare;
        for (int run = 0; run < searches; ++run) {
            const QString text = query();
            searchField.setText(text);
            waitFor([&] {
                return model.searchQuery.value() == text && !model.isSearching.value() &&
                       (counter.firstPaintMs || list.content() != MeetingsListView::Content::list);
            });
            if (counter.firstPaintMs) {
                times.push_back(*counter.firstPaintMs);
                listShare.push_back(*counter.answeredToPaintMs);
            }
            searchField.setText(QString());
            waitFor([&] { return model.searchQuery.value().isEmpty() && rowsView.rows().rowCount() > 0 &&
                                 rowsView.rows().kind(0) == MeetingsListModel::RowKind::header; });
        }
        std::printf("search to rows painted, %s (%zu with hits): p50 %.1f ms, p95 %.1f ms; from the store's answer: "
                    "p50 %.1f ms, p95 %.1f ms\n",
                    label, times.size(), percentile(times, 0.5), percentile(times, 0.95), percentile(listShare, 0.5),
                    percentile(listShare, 0.95));
    }

    auto& rows = rowsView;
    QApplication::processEvents();
    std::vector<double> frames;
    for (int step = 0; step < 200; ++step) {
        rows.verticalScrollBar()->setValue(rows.verticalScrollBar()->value() + rows.viewport()->height());
        QElapsedTimer frame;
        frame.start();
        rows.viewport()->repaint();
        frames.push_back(frame.nsecsElapsed() / 1e6);
    }
    std::printf("one screenful painted while scrolling: p50 %.2f ms, p95 %.2f ms\n", percentile(frames, 0.5),
                percentile(frames, 0.95));

    // Hits past the first ones come without excerpts and ask for theirs once on
    // screen: from the scroll that shows a screenful of them to their excerpts painted.
    const QString transcriptQuery = kinds[2].second();
    searchField.setText(transcriptQuery);
    waitFor([&] {
        return model.searchQuery.value() == transcriptQuery && !model.isSearching.value() &&
               rows.rows().rowCount() > 0 && rows.rows().kind(0) == MeetingsListModel::RowKind::searchResult;
    });
    rows.scrollToTop();
    // Excerpts arrive as new rows: painted is a paint after the rows last changed.
    int paintsAtRowsChange = 0;
    QObject::connect(&rows.rows(), &QAbstractItemModel::modelReset,
                     [&] { paintsAtRowsChange = counter.paints; });
    std::vector<double> excerpts;
    for (int step = 0; step < 40 && rows.verticalScrollBar()->value() < rows.verticalScrollBar()->maximum(); ++step) {
        QElapsedTimer shown;
        shown.start();
        rows.verticalScrollBar()->setValue(rows.verticalScrollBar()->value() + rows.viewport()->height());
        if (rows.rowsOnScreen(MeetingsListModel::SnippetsPendingRole).isEmpty())
            continue;
        waitFor([&] {
            return rows.rowsOnScreen(MeetingsListModel::SnippetsPendingRole).isEmpty() &&
                   counter.paints > paintsAtRowsChange;
        });
        excerpts.push_back(shown.nsecsElapsed() / 1e6);
    }
    if (excerpts.empty())
        std::printf("later hits' excerpts: no hits past the first ones for %s\n", qPrintable(transcriptQuery));
    else
        std::printf("later hits' excerpts, from scrolled on screen to painted (%s, %lld hits, %zu screens): "
                    "p50 %.1f ms, p95 %.1f ms\n",
                    qPrintable(transcriptQuery), qlonglong(model.searchResults.value().size()), excerpts.size(),
                    percentile(excerpts, 0.5), percentile(excerpts, 0.95));
    return 0;
}
