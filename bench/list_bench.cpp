// Fills a temporary notes file (default 10,000 notes with transcripts of about
// 6,000 words; `list_bench [notes] [words]`) and prints, for the meetings list
// shown offscreen: the time from start to the list's first paint, the time
// from a search's debounce firing to its rows painted (plain word, prefixed
// word, transcript word; p50 and p95), and the time to paint one screenful
// while scrolling (p95).

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/IsoDate.h"
#include "store/MeetingsViewModel.h"
#include "store/SQLiteManager.h"
#include "store/SearchResult.h"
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

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

namespace {

// Made-up words from syllables, drawn so that a few are common and most rare.
class Words {
public:
    explicit Words(unsigned seed) : m_random(seed) {
        const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "be", "da", "fi", "go"};
        for (int i = 1; m_words.size() < 20000; ++i) {
            QString word;
            for (int n = i; n > 0; n /= 12)
                word += QLatin1String(syllables[n % 12]);
            m_words.push_back(word);
        }
    }
    const QString& at(int rank) const { return m_words.at(rank); }
    QString text(int count) {
        std::geometric_distribution<int> rank(0.002);
        QString text;
        text.reserve(count * 7);
        for (int i = 0; i < count; ++i)
            text += m_words.at(std::min(rank(m_random), int(m_words.size()) - 1)) + QLatin1Char(' ');
        return text;
    }

private:
    std::mt19937 m_random;
    std::vector<QString> m_words;
};

void fill(const QString& path, int notes, int words) {
    Words text(7);
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO notes (id, title, raw_transcript, formatted_notes, user_notes, "
                       "structured_transcript, recording_path, created_at, updated_at, total_meeting_time, "
                       "ai_conversation) VALUES (?, ?, ?, ?, ?, '[]', '', ?, ?, 1800, '[]');",
                       -1, &insert, nullptr);
    const auto start = QDateTime(QDate(2022, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < notes; ++i) {
        const QString created = IsoDate::format(start.addSecs(qint64(i) * 3 * 3600));
        const QByteArray values[] = {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8(),
                                     text.text(3).trimmed().toUtf8(), text.text(words).toUtf8(),
                                     text.text(150).toUtf8(), text.text(40).toUtf8(), created.toUtf8(),
                                     created.toUtf8()};
        for (int column = 0; column < int(std::size(values)); ++column)
            sqlite3_bind_text(insert, column + 1, values[column].constData(), int(values[column].size()),
                              SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(std::ceil(p * double(values.size()))) - 1));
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
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.sqlite");
    QElapsedTimer timer;
    timer.start();
    { SQLiteManager create(path); }
    fill(path, notes, words);
    std::printf("setup: %d notes of about %d words in %.1f s\n", notes, words, timer.elapsed() / 1000.0);

    timer.restart();
    UserDefaults defaults(dir.filePath("defaults.json"));
    SQLiteManager sqlite(path);
    DatabaseManager manager(sqlite, defaults);
    DatabaseNotifier notifier(manager);
    MeetingsViewModel model(notifier);
    NotificationCenter center;
    RecordingViewModel session(RecordingViewModel::Services{&RecordingManager::shared(), &notifier, &manager, nullptr,
                                                            nullptr, nullptr, &center, &defaults,
                                                            [](APIProvider) { return false; }});
    MeetingsNavigation navigation;
    NavigationState navigationState;
    Published<bool> showRecordingError{false};
    MeetingsListView list(navigation, model, RecordingManager::shared(), navigationState, showRecordingError, nullptr,
                          {&session, &notifier, &manager, &center});
    int loads = 0;
    auto countingLoads = notifier.isLoading.subscribe([&loads](bool loading) { loads += loading; });
    PaintCounter counter;
    list.rowsView().viewport()->installEventFilter(&counter);
    list.resize(900, 700);
    list.show();
    waitFor([&] { return counter.paints > 0 && list.rowsView().rows().rowCount() > 0; });
    std::printf("start to first paint of %d rows: %.0f ms (%d loads of all notes)\n",
                list.rowsView().rows().rowCount(), timer.nsecsElapsed() / 1e6, loads);
    {
        // The list's own share of the first paint: rows from the loaded notes, laid out and painted.
        QElapsedTimer rebuild;
        rebuild.start();
        list.rowsView().rows().showDayGroups(model.filteredMeetings.value());
        list.rowsView().layOutRows();
        list.rowsView().viewport()->repaint();
        std::printf("rows built, laid out and painted from loaded notes: %.1f ms\n", rebuild.nsecsElapsed() / 1e6);
    }

    const auto& loaded = model.meetings.value();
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
    QObject::connect(&list.rowsView().rows(), &QAbstractItemModel::modelReset,
                     [&counter] { counter.rowsChanged = counter.hasAnswer; });
    for (const auto& [label, query] : kinds) {
        std::vector<double> times;
        std::vector<double> listShare;
        for (int run = 0; run < 15; ++run) {
            const QString text = query();
            list.searchField().setText(text);
            waitFor([&] {
                return model.searchQuery.value() == text && !model.isSearching.value() &&
                       (counter.firstPaintMs || list.content() != MeetingsListView::Content::list);
            });
            if (counter.firstPaintMs) {
                times.push_back(*counter.firstPaintMs);
                listShare.push_back(*counter.answeredToPaintMs);
            }
            list.searchField().setText(QString());
            waitFor([&] { return model.searchQuery.value().isEmpty() && list.rowsView().rows().rowCount() > 0 &&
                                 list.rowsView().rows().kind(0) == MeetingsListModel::RowKind::header; });
        }
        std::printf("search to rows painted, %s (%zu with hits): p50 %.1f ms, p95 %.1f ms; from the store's answer: "
                    "p50 %.1f ms, p95 %.1f ms\n",
                    label, times.size(), percentile(times, 0.5), percentile(times, 0.95), percentile(listShare, 0.5),
                    percentile(listShare, 0.95));
    }

    auto& rows = list.rowsView();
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
    return 0;
}
