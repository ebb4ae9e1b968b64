#pragma once

#include "store/StoreFixtures.h"
#include "store/TestStore.h"
#include "support/ManualClock.h"
#include "transcription/RecordingManagerTestbed.h"

#include "platform/NotificationCenter.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/MeetingsViewModel.h"
#include "store/SQLiteManager.h"
#include "ui/components/ToolbarSearchField.h"
#include "ui/meetings/MeetingRowsView.h"
#include "ui/meetings/MeetingsListModel.h"
#include "ui/meetings/MeetingsListView.h"
#include "ui/navigation/MeetingsNavigation.h"
#include "ui/navigation/NavigationState.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include <memory>

// The meetings list in a main window with an Edit menu holding "Find..."
// (Ctrl+F), over a real notes file with the meetings the test seeds, a meeting
// session over a real recording manager, and a command bus of its own. The
// list's delays wait for `clock` to be moved. Meetings are named by the letters
// the test gives them; `letters` reads them back.
class MeetingsListTestbed {
public:
    // Seeds one meeting per name, the first newest, one minute apart, and opens the store.
    explicit MeetingsListTestbed(const QStringList& names = {}) {
        const auto now = QDateTime::currentDateTimeUtc();
        QList<Note> notes;
        for (qsizetype i = 0; i < names.size(); ++i)
            notes.append(StoreFixtures::makeNote(names.at(i), QStringLiteral("transcript of %1").arg(names.at(i)),
                                                 {}, {}, now.addSecs(-60 * i)));
        seed(notes);
    }

    ~MeetingsListTestbed() {
        window.reset();
        model.reset();
        session.reset();
        manager.reset();
    }

    MeetingsListView& list() { return *m_list; }
    MeetingRowsView& rows() { return m_list->rowsView(); }
    QUuid id(const QString& name) const { return m_ids.value(name); }
    QSet<QUuid> ids(const QString& names) const {
        QSet<QUuid> set;
        for (const auto& name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            set.insert(id(name));
        return set;
    }
    QString name(const std::optional<QUuid>& id) const { return id ? m_ids.key(*id, QStringLiteral("?")) : "-"; }
    QString names(const QList<QUuid>& list) const {
        QStringList named;
        for (const auto& id : list)
            named.append(name(id));
        return named.join(QLatin1Char(' '));
    }
    // The selection in listed order, then primary and anchor.
    QString selection() const {
        return QStringLiteral("{%1} %2 %3")
            .arg(names(model->orderedSelectedMeetingIDs()), name(model->primarySelectedMeetingID.value()),
                 name(model->selectionAnchorMeetingID.value()));
    }

    // Shows the window, waits for it to be active and for the first load.
    void show(const QSize& size = {900, 640}) {
        window->resize(size);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(model->hasLoadedInitialData.value());
        settle();
    }
    // Lets the list's once-per-turn refresh and the posted work run.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        settle();
    }
    void click(const QString& meeting, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QRect rect = rows().rowRect(id(meeting));
        QTest::mouseClick(rows().viewport(), Qt::LeftButton, modifiers, rect.center());
        settle();
    }

    ManualClock clock;
    RecordingManagerTestbed bed;
    TestStore store;
    std::unique_ptr<RecordingManager> manager;
    NotificationCenter center;
    std::unique_ptr<RecordingViewModel> session;
    std::unique_ptr<MeetingsViewModel> model;
    MeetingsNavigation navigation;
    NavigationState navigationState;
    Published<bool> showRecordingError{false};
    std::unique_ptr<QMainWindow> window;
    QAction* findAction = nullptr;
    int findActionTriggered = 0;

private:
    void seed(const QList<Note>& notes) {
        {
            SQLiteManager seeding(store.path());
            for (const auto& note : notes) {
                m_ids.insert(note.title, note.id);
                QVERIFY(seeding.saveNote(note).ok());
            }
        }
        store.openWithNotifier();
        manager = bed.makeManager();
        session = std::make_unique<RecordingViewModel>(RecordingViewModel::Services{
            manager.get(), &store.notifier(), &store.manager(), nullptr, nullptr, nullptr, &center, &bed.defaults(),
            [](APIProvider) { return false; }});
        model = std::make_unique<MeetingsViewModel>(store.notifier());
        window = std::make_unique<QMainWindow>();
        auto* edit = window->menuBar()->addMenu(QStringLiteral("&Edit"));
        auto* findMenu = edit->addMenu(QStringLiteral("Find"));
        findAction = findMenu->addAction(QStringLiteral("Find…"));
        findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        QObject::connect(findAction, &QAction::triggered, [this] { ++findActionTriggered; });
        MeetingsListView::Services services;
        services.session = session.get();
        services.notifier = &store.notifier();
        services.databaseManager = &store.manager();
        services.notificationCenter = &center;
        services.timers = clock.timers();
        m_list = new MeetingsListView(navigation, *model, *manager, navigationState, showRecordingError, nullptr,
                                      services);
        window->setCentralWidget(m_list);
    }

    QMap<QString, QUuid> m_ids;
    MeetingsListView* m_list = nullptr;
};
