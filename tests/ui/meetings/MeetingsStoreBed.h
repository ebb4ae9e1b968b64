#pragma once

#include "store/StoreFixtures.h"
#include "store/TestStore.h"
#include "transcription/RecordingManagerTestbed.h"

#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/MeetingsViewModel.h"
#include "store/SQLiteManager.h"
#include "support/SessionServices.h"

#include <QTest>

#include <memory>
#include <optional>

// What the meetings list works with, made for one test: a real notes file
// holding one meeting per name the test gives, the first newest, one minute
// apart, each with the transcript "transcript of <its name>"; the list model
// over it; and a meeting session over a real recording manager, with a command
// bus of its own. Meetings are named by those names; `name` reads them back.
class MeetingsStoreBed {
public:
    explicit MeetingsStoreBed(const QStringList& names = {}) {
        {
            SQLiteManager seeding(store.path());
            const auto now = QDateTime::currentDateTimeUtc();
            for (qsizetype i = 0; i < names.size(); ++i) {
                const auto note = StoreFixtures::makeNote(
                    names.at(i), QStringLiteral("transcript of %1").arg(names.at(i)), {}, {}, now.addSecs(-60 * i));
                m_ids.insert(note.title, note.id);
                QVERIFY(seeding.saveNote(note).ok());
            }
        }
        store.openWithNotifier();
        manager = bed.makeManager();
        session = std::make_unique<RecordingViewModel>(
            SessionServices::session(*manager, store.notifier(), store.manager(), center, noNotes.services()));
        model = std::make_unique<MeetingsViewModel>(store.notifier());
        // A meeting screen opened from the list finds these, as the application's.
        registered.emplace(*session, *manager, store.manager(), store.notifier());
    }

    ~MeetingsStoreBed() {
        registered.reset();
        model.reset();
        session.reset();
        manager.reset();
    }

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
    // The titles in the notes file, sorted.
    QStringList storedTitles() {
        QStringList titles;
        // Held here: a range over the value of the returned result would outlive it.
        const auto stored = store.manager().loadNotes().value();
        for (const auto& note : stored)
            titles.append(note.title);
        titles.sort();
        return titles;
    }

    RecordingManagerTestbed bed;
    TestStore store;
    std::unique_ptr<RecordingManager> manager;
    NotificationCenter center;
    SessionServices::NoNotesProvider noNotes{bed.defaults()};
    std::unique_ptr<RecordingViewModel> session;
    std::unique_ptr<MeetingsViewModel> model;

private:
    struct Registered {
        Registered(RecordingViewModel& session, RecordingManager& manager, DatabaseManager& databaseManager,
                   DatabaseNotifier& notifier)
            : session(session), manager(manager), databaseManager(databaseManager), notifier(notifier) {}
        SharedInstance<RecordingViewModel>::Registration session;
        SharedInstance<RecordingManager>::Registration manager;
        SharedInstance<DatabaseManager>::Registration databaseManager;
        SharedInstance<DatabaseNotifier>::Registration notifier;
    };
    std::optional<Registered> registered;

    QMap<QString, QUuid> m_ids;
};
