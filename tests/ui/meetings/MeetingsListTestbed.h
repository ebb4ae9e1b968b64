#pragma once

#include "MeetingsStoreBed.h"
#include "support/ManualClock.h"
#include "support/RegisteredMeetingScreens.h"

#include "ui/components/ToolbarSearchField.h"
#include "ui/meetings/MeetingRowsView.h"
#include "ui/meetings/MeetingsListModel.h"
#include "ui/meetings/MeetingsListView.h"
#include "ui/meetings/MeetingsSearchCommandOverride.h"
#include "ui/navigation/MeetingsNavigation.h"
#include "ui/navigation/NavigationState.h"

#include <QMainWindow>
#include <QMenuBar>

#include <memory>

// The meetings list in a main window with an Edit menu holding "Find..."
// (Ctrl+F), over the store, model and session of a MeetingsStoreBed. The
// list's delays wait for `clock` to be moved.
class MeetingsListTestbed : public MeetingsStoreBed {
public:
    explicit MeetingsListTestbed(const QStringList& names = {}) : MeetingsStoreBed(names) {
        window = std::make_unique<QMainWindow>();
        auto* edit = window->menuBar()->addMenu(QStringLiteral("&Edit"));
        auto* findMenu = edit->addMenu(QStringLiteral("Find"));
        findAction = findMenu->addAction(QStringLiteral("Find…"));
        findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        QObject::connect(findAction, &QAction::triggered, [this] { ++findActionTriggered; });
        auto services = RegisteredMeetingScreens::meetingsList(*session, store.notifier(), store.manager(), center,
                                                               RegisteredMeetingScreens::meetingScreen());
        services.timers = clock.timers();
        m_list = new MeetingsListView(navigation, *model, *manager, navigationState, showRecordingError, nullptr,
                                      services);
        window->setCentralWidget(m_list);
    }

    ~MeetingsListTestbed() { window.reset(); }

    MeetingsListView& list() { return *m_list; }
    // The screen's parts, found as a user finds them: by what they are.
    MeetingRowsView& rows() { return *m_list->findChild<MeetingRowsView*>(); }
    ToolbarSearchField& searchField() { return *m_list->findChild<ToolbarSearchField*>(); }
    MeetingsSearchCommandOverride& searchCommandOverride() { return *m_list->findChild<MeetingsSearchCommandOverride*>(); }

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
    MeetingsNavigation navigation;
    NavigationState navigationState;
    Published<bool> showRecordingError{false};
    std::unique_ptr<QMainWindow> window;
    QAction* findAction = nullptr;
    int findActionTriggered = 0;

private:
    MeetingsListView* m_list = nullptr;
};
