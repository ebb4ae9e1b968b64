#pragma once

#include "session/SessionTestbed.h"

#include "store/MeetingsViewModel.h"
#include "support/ManualClock.h"
#include "support/RegisteredMeetingScreens.h"
#include "ui/meeting/MeetingView.h"
#include "ui/navigation/NavigationState.h"

#include <QTest>

// Meeting screens over the real session, recording manager (on a private
// sound server) and notes file of a SessionTestbed, with the meetings model
// and navigation state the application would hand them.
class MeetingScreenFixture {
public:
    explicit MeetingScreenFixture(SessionTestbed::Options waits = {}) : bed(std::move(waits)) {
        // The store's first load, scheduled when it was made, is published before any test counts.
        QTRY_VERIFY(bed.store.notifier().hasLoadedData.value());
        savesSeen = bed.store.notifier().notes.subscribe([this](const QList<Note>&) { ++notePublishes; });
    }

    MeetingScreenServices services(MeetingScreenServices::FloatingBarFactory bar = {}) {
        auto services = RegisteredMeetingScreens::meetingScreen(*bed.session, *bed.manager, bed.store.notifier(),
                                                                bed.store.manager(), bed.defaults, bed.center);
        services.makeFloatingBar = std::move(bar);
        services.timers = timers;
        return services;
    }

    Note storeNote(const QString& title, const QString& userNotes = {}, const QString& formattedNotes = {}) {
        Note note;
        note.title = title;
        note.userNotes = userNotes;
        note.formattedNotes = formattedNotes;
        note.createdAt = note.updatedAt = IsoDate::now().addSecs(-3600);
        bed.store.notifier().saveNote(note, true);
        bed.store.notifier().waitForPendingWrites();
        return note;
    }

    std::unique_ptr<MeetingView> open(const Note& note, QWidget* parent = nullptr,
                                      MeetingScreenServices::FloatingBarFactory bar = {}) {
        return std::make_unique<MeetingView>(note, viewModel, navigation, parent, services(std::move(bar)));
    }

    std::optional<Note> stored(const QUuid& id) { return bed.storedNote(id); }

    // Back to no meeting in the session and no error in the store.
    void reset() {
        bed.session->resetSession();
        bed.session->isRecording = false;
        bed.session->isWaitingForTranscription = false;
        bed.session->isGeneratingAISummary = false;
        bed.store.notifier().error = std::nullopt;
        bed.manager->error = std::nullopt;
        navigation.presentedMeetingID = std::nullopt;
        timers = SingleShotTimer::system();
    }

    SessionTestbed bed;
    MeetingsViewModel viewModel{bed.store.notifier()};
    NavigationState navigation;
    // How often the store republished its notes (once per screen save).
    int notePublishes = 0;
    // The screens' delays: the event loop's, or `clock`'s for a test that moves it.
    SingleShotTimer::Factory timers = SingleShotTimer::system();
    ManualClock clock;

private:
    Subscription savesSeen;
};

// The test cases over one fixture: it is built once (the sound server starts
// once) and brought back to no meeting before every test.
class MeetingScreenTestCase : public QObject {
    Q_OBJECT
public:
    explicit MeetingScreenTestCase(SessionTestbed::Options waits = {}) : m_waits(std::move(waits)) {}

protected:
    std::unique_ptr<MeetingScreenFixture> fixture;
    RecordingViewModel& session() { return *fixture->bed.session; }

    // Shows a screen (or its window) and waits until it is on screen.
    static void show(QWidget& widget) {
        widget.resize(1000, 760);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }

protected slots:
    void initTestCase() {
        fixture = std::make_unique<MeetingScreenFixture>(m_waits);
        QVERIFY(fixture->bed.audio.isReady());
    }
    void cleanupTestCase() { fixture.reset(); }
    void init() { fixture->reset(); }

private:
    SessionTestbed::Options m_waits;
};
