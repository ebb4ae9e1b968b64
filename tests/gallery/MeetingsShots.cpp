// The meetings browser: the day-grouped list with a recorded and a selected
// meeting, the first-load spinner, the empty state, search hits with snippets,
// no results, the multi-selection bar, a store error, and the rename and
// delete dialogs.
#include "Gallery.h"

#include "app/CompositionRoot.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/MeetingsViewModel.h"
#include "store/SQLiteManager.h"
#include "support/RegisteredMeetingScreens.h"
#include "support/SessionServices.h"
#include "transcription/RecordingManager.h"
#include "ui/meetings/DeleteConfirmationAlert.h"
#include "ui/meetings/MeetingsListView.h"
#include "ui/meetings/RenameMeetingView.h"
#include "ui/navigation/MeetingsNavigation.h"
#include "ui/navigation/NavigationState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {
// One meeting to seed, dated relative to today so that the list's day groups stay the same
// whenever the gallery runs.
struct Sample {
    const char* title;
    int daysAgo;
    int hour;
    int minute;
    const char* aiNotes;
};

// The order matters: the shots pick meetings by their index here through MeetingsShotHost::id. The
// rows include an untitled meeting, some without AI notes, a title too long for its row, and
// several that mention "budget" for the search shot.
const Sample samples[] = {
    {"Budget review Q3", 0, 16, 30, "# Budget review Q3\nThe marketing budget moves to October; travel stays flat."},
    {"Design critique: onboarding flow", 0, 14, 5, "Agreed to cut the permissions step to one screen."},
    {"", 0, 11, 0, ""},
    {"1:1 with Priya", 0, 9, 15, "Priya takes over the release checklist and the budget sheet next week."},
    {"Customer call – Acme Corp", 1, 17, 45, "Acme wants the export before renewal; budget approval pending."},
    {"Sprint planning", 1, 10, 0, "Twelve stories accepted, two carried over."},
    {"Hiring sync", 1, 8, 30, "Two onsite loops next week."},
    {"Quarterly all-hands rehearsal with a rather long title that does not fit", 3, 15, 0, ""},
    {"Incident retro: search outage", 3, 11, 20, "Root cause was a full disk on the index host."},
    {"Vendor pricing call", 6, 13, 0, "The new tier saves 18% of the tooling budget."},
    {"Team lunch planning", 6, 12, 10, ""},
};

// One meetings list over its own notes file, with the session it marks the
// recorded meeting from.
class MeetingsShotHost : public QWidget {
public:
    // Seeds a notes file in a temporary folder, then builds the store, notifier, model, session
    // and list on top of it, each from the ones before. Without meetings the file stays empty of
    // notes and m_ids has no entries, so id() must not be called on such a host.
    explicit MeetingsShotHost(bool withMeetings)
        : m_defaults(SettingsFileWriter::shared(), m_dir.filePath("defaults.json")) {
        const QString path = m_dir.filePath(QStringLiteral("notes.sqlite"));
        {
            // Lives just for the enclosing block, so this connection is gone before m_sqlite opens
            // the same file.
            SQLiteManager seeding(path);
            // Read once, so that a run across midnight does not spread the samples over the wrong
            // days.
            const QDate today = QDate::currentDate();
            for (const auto& sample : samples) {
                if (!withMeetings)
                    break;
                Note note;
                note.title = QString::fromUtf8(sample.title);
                note.formattedNotes = QString::fromUtf8(sample.aiNotes);
                note.rawTranscript = QStringLiteral("We went through the agenda and the budget in detail.");
                // The sample's hour is local time and is stored as UTC. At two hours ahead of UTC,
                // 16:30 is stored as 14:30.
                note.createdAt = QDateTime(today.addDays(-sample.daysAgo), QTime(sample.hour, sample.minute))
                                     .toUTC();
                note.updatedAt = note.createdAt;
                seeding.saveNote(note);
                // Keeps the ids in the order of `samples`, which makes id(3) the "1:1 with Priya"
                // meeting.
                m_ids.append(note.id);
            }
        }
        m_sqlite = std::make_unique<SQLiteManager>(path);
        m_manager = std::make_unique<DatabaseManager>(*m_sqlite, m_defaults);
        m_notifier = std::make_unique<DatabaseNotifier>(*m_manager);
        m_model = std::make_unique<MeetingsViewModel>(*m_notifier);
        m_session = std::make_unique<RecordingViewModel>(SessionServices::session(
            RecordingManager::shared(), *m_notifier, *m_manager, m_center, m_noNotes.services()));
        m_list = new MeetingsListView(m_navigation, *m_model, RecordingManager::shared(), m_navigationState,
                                      m_showRecordingError, this,
                                      RegisteredMeetingScreens::meetingsList(*m_session, *m_notifier, *m_manager,
                                                                             m_center,
                                                                             CompositionRoot::shared().meetingScreenServices()));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_list);
        setAutoFillBackground(true);
    }
    // The list refers to the models and navigation held as members. Left to the QWidget base, it
    // would be deleted after they are gone.
    ~MeetingsShotHost() override { delete m_list; }

    MeetingsListView& list() { return *m_list; }
    MeetingsViewModel& model() { return *m_model; }
    DatabaseNotifier& notifier() { return *m_notifier; }
    RecordingViewModel& session() { return *m_session; }
    QUuid id(int index) const { return m_ids.at(index); }

private:
    // Declared first, because m_defaults and the store use files inside it. Members are destroyed
    // in reverse order, so the folder is removed after its users are gone; the members below
    // likewise follow what they depend on.
    QTemporaryDir m_dir;
    UserDefaults m_defaults;
    QList<QUuid> m_ids;
    std::unique_ptr<SQLiteManager> m_sqlite;
    std::unique_ptr<DatabaseManager> m_manager;
    std::unique_ptr<DatabaseNotifier> m_notifier;
    std::unique_ptr<MeetingsViewModel> m_model;
    NotificationCenter m_center;
    SessionServices::NoNotesProvider m_noNotes{m_defaults};
    std::unique_ptr<RecordingViewModel> m_session;
    MeetingsNavigation m_navigation;
    NavigationState m_navigationState;
    Published<bool> m_showRecordingError{false};
    MeetingsListView* m_list = nullptr;
};

// Valid only for shots made as MeetingsShotHost. The rename and delete shots are other widgets and
// have no prepare step that could reach this.
MeetingsShotHost& host(QWidget& widget) {
    return static_cast<MeetingsShotHost&>(widget);
}

// Goes through the event queue five times, so that events posted while handling others get their
// turn too. It does not wait for timers; Gallery::settle is the one that lets time pass.
void settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Submits a query and waits until the model has finished with it, or for two seconds at most,
// after which the picture is taken as things stand.
void search(QWidget& widget, const QString& query) {
    host(widget).list().setSearchText(query);
    host(widget).list().submitSearch();
    QElapsedTimer waited;
    waited.start();
    // Both conditions are needed: just after submitting, isSearching may still be false from
    // before, so the loop also waits for the model to take up this query.
    while (waited.elapsed() < 2000 && (host(widget).model().searchQuery.value() != query ||
                                       host(widget).model().isSearching.value()))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
}

// Has the signature of GalleryShot::make, so the rows below can name it directly.
std::unique_ptr<QWidget> withMeetings() {
    return std::make_unique<MeetingsShotHost>(true);
}

std::vector<GalleryShot> shots() {
    const QSize listSize(900, 640);
    return {
        {QStringLiteral("meetings-list-by-day"), withMeetings, listSize,
         [](QWidget& widget) {
             auto& shot = host(widget);
             // Marks "Budget review Q3" as the meeting being recorded, while the selection goes to
             // a different row so that both looks are in one picture.
             shot.session().activeMeetingNoteId = shot.id(0);
             shot.session().isRecording = true;
             shot.model().selectMeeting(shot.id(3));
             settle();
         }},
        {QStringLiteral("meetings-first-load"), withMeetings, listSize,
         [](QWidget& widget) {
             // Puts the notifier back to how it stands before its first load, although the seeded
             // notes are in the file.
             host(widget).notifier().hasLoadedData = false;
             host(widget).notifier().isLoading = true;
             settle();
         }},
        {QStringLiteral("meetings-empty"), [] { return std::unique_ptr<QWidget>(new MeetingsShotHost(false)); },
         listSize},
        {QStringLiteral("meetings-unreadable-store"),
         [] { return std::unique_ptr<QWidget>(new MeetingsShotHost(false)); }, listSize,
         [](QWidget& widget) {
             // An error with nothing loaded, in contrast to meetings-store-error below, which sets
             // an error and leaves hasLoadedData alone.
             host(widget).notifier().hasLoadedData = false;
             host(widget).notifier().error =
                 Error{QStringLiteral("SQLiteManager"), 26,
                       QStringLiteral("SQLite error during preparing select statement: file is not a database")};
             settle();
         }},
        {QStringLiteral("meetings-search-snippets"), withMeetings, listSize,
         [](QWidget& widget) { search(widget, QStringLiteral("budget")); }},
        {QStringLiteral("meetings-no-results"), withMeetings, listSize,
         [](QWidget& widget) { search(widget, QStringLiteral("title: zeppelin")); }},
        {QStringLiteral("meetings-multi-selection"), withMeetings, listSize,
         [](QWidget& widget) {
             auto& shot = host(widget);
             // The ids as the list shows them, handed to handleClick with each click. The first
             // click is plain; the second sets a flag so that the selection grows to two meetings,
             // samples 1 and 5.
             const auto listed = shot.list().listedMeetingIDs();
             shot.model().handleClick(shot.id(1), false, false, listed);
             shot.model().handleClick(shot.id(5), true, false, listed);
             QElapsedTimer waited;
             waited.start();
             // Gives the list 400 milliseconds of event handling to reach its new look before the
             // picture is taken.
             while (waited.elapsed() < 400)
                 QApplication::processEvents(QEventLoop::AllEvents, 20);
         }},
        {QStringLiteral("meetings-store-error"), withMeetings, listSize,
         [](QWidget& widget) {
             host(widget).notifier().error =
                 Error{QStringLiteral("SQLiteManager"), 13, QStringLiteral("SQLite error during updating note: database or disk is full")};
             Gallery::settle(400);
         }},
        {QStringLiteral("meetings-rename-sheet"),
         [] {
             // This note is not saved and the callback does nothing, as the sheet is pictured
             // without a store behind it.
             Note note;
             note.title = QStringLiteral("Design critique: onboarding flow");
             return std::unique_ptr<QWidget>(new RenameMeetingView(note, [](const QString&) {}));
         },
         QSize(350, 200)},
        {QStringLiteral("meetings-delete-confirmation"),
         [] { return std::unique_ptr<QWidget>(new DeleteConfirmationAlert(3)); }, QSize(460, 170)},
    };
}
} // namespace

BQ_GALLERY_SHOTS(shots);
