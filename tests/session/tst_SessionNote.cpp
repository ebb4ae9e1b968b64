#include "store/StoreFixtures.h"
#include "store/TestStore.h"

#include "session/MeetingNoteWriter.h"
#include "session/SessionNote.h"

#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"

#include "support/StoreFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString fullDiskWarning = QStringLiteral(
    "This meeting can't be saved: the disk is full. It is recorded, but to keep it free some disk space "
    "before it ends.");
const QString fullDiskFailure = QStringLiteral(
    "Failed to save the meeting: the disk is full. Your notes are still loaded; free some disk space, then "
    "try again.");
const QString readOnlyWarning = QStringLiteral(
    "This meeting can't be saved: the notes database is read-only. It is recorded, but to keep it make the "
    "file and its folder writable before it ends.");
const QString readOnlyFailure = QStringLiteral(
    "Failed to save the meeting: the notes database is read-only. Your notes are still loaded; make the file "
    "and its folder writable, then try again.");
constexpr QFileDevice::Permissions writeAccess =
    QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;

// Root writes into any folder: without this the process, and every thread it
// starts from now on, is held to the files' permissions like a user.
bool honourFilePermissions() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, caps) != 0)
        return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        caps[capability / 32].effective &= ~(1u << (capability % 32));
    return syscall(SYS_capset, &header, caps) == 0;
}

} // namespace

// Which note the session writes to, over a real notes file.
class tst_SessionNote : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStore> store;
    MeetingNoteWriter::Contents session;
    std::unique_ptr<MeetingNoteWriter> writer;
    QList<QUuid> created;
    QStringList warnings;
    std::unique_ptr<SessionNote> note;
    bool mounted = false;
    bool permissionsHonoured = false;

    QList<Note> rows() {
        store->notifier().waitForPendingWrites();
        return store->manager().loadNotes().value();
    }
    std::optional<Note> row(const QUuid& id) {
        for (const auto& stored : rows())
            if (stored.id == id)
                return stored;
        return std::nullopt;
    }
    std::optional<bool> save(bool resuming) {
        std::optional<bool> saved;
        note->save(resuming, [&saved](bool ok) { saved = ok; });
        [[maybe_unused]] const bool ended = QTest::qWaitFor([&saved] { return saved.has_value(); }, 10000);
        return saved;
    }
    QUuid storedNote(const QString& title) {
        Note stored = StoreFixtures::makeNote(title, QStringLiteral("Earlier words"));
        [[maybe_unused]] const bool saved = bool(StoreFixtures::saveAndWait(store->notifier(), stored));
        return stored.id;
    }
    // The session's note, given at once, once its row's write has answered.
    std::optional<QUuid> ensure() {
        std::optional<QUuid> ready;
        note->ensure([&ready](const QUuid& id) { ready = id; });
        [[maybe_unused]] const bool answered =
            QTest::qWaitFor([this] { return !store->notifier().hasPendingWrites(); }, 10000);
        return ready;
    }

    // The session's note over the store as it is opened now.
    void makeNote() {
        writer = std::make_unique<MeetingNoteWriter>(
            MeetingNoteWriter::Services{.notifier = store->notifier(), .databaseManager = store->manager()}, [this] { return session; });
        note = std::make_unique<SessionNote>(
            *writer, [this](const QUuid& id) { created.append(id); },
            [this](const QString& warning) { warnings.append(warning); });
    }
    // The notes file on a filesystem of 1 MB of its own; false without
    // mounting rights (root).
    bool onASmallDisk() {
        note.reset();
        writer.reset();
        if (::mount("tmpfs", folder().toUtf8().constData(), "tmpfs", 0, "size=1m") != 0)
            return false;
        mounted = true;
        store->openWithNotifier();
        makeNote();
        return true;
    }
    QString folder() const { return QFileInfo(store->path()).absolutePath(); }
    QString fillerPath() const { return QDir(folder()).filePath(QStringLiteral("filler")); }
    // Writes until the filesystem has no byte left.
    bool fillDisk() {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        return true;
    }
    bool freeDisk() { return QFile::remove(fillerPath()); }
    // Whether this process can make the store refuse writes for that cause:
    // a full disk, or a folder made read-only.
    bool canRefuse(bool diskFull) { return diskFull ? onASmallDisk() : permissionsHonoured; }
    // Without a writable folder the store cannot make the journal each write
    // needs. The store's own work is let finish first: a write of its caught
    // half-way would leave a journal behind, which SQLite then calls a disk fault.
    bool refuseWrites(bool diskFull) {
        store->manager().waitForQueue();
        return diskFull ? fillDisk()
                        : QFile::setPermissions(folder(), QFile::permissions(folder()) & ~writeAccess);
    }
    bool mendWrites(bool diskFull) {
        const auto writable = QFile::permissions(folder()) | QFileDevice::WriteOwner;
        return diskFull ? freeDisk() : QFile::setPermissions(folder(), writable);
    }
    static void refusalCauses() {
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("failure");
        QTest::newRow("full disk") << true << fullDiskWarning << fullDiskFailure;
        QTest::newRow("read-only folder") << false << readOnlyWarning << readOnlyFailure;
    }
    bool checkpoint(const QUuid& id, double seconds) {
        bool written = false;
        writer->checkpoint(id, QStringLiteral("/rec/Recording_live"), seconds,
                           [&written](bool) { written = true; });
        return QTest::qWaitFor([&written] { return written; }, 10000);
    }

private slots:
    // Before any store starts its thread.
    void initTestCase() { permissionsHonoured = honourFilePermissions(); }
    void init() {
        // Cases hold the file until the store's writes give up.
        store = std::make_unique<TestStore>(shortStoreWait);
        store->openWithNotifier();
        session = {QStringLiteral("Budget"),
                   QStringLiteral("Said"),
                   QStringLiteral("[]"),
                   QString(),
                   QStringLiteral("Typed"),
                   12.5,
                   std::nullopt};
        created.clear();
        warnings.clear();
        makeNote();
    }
    void cleanup() {
        note.reset();
        writer.reset();
        // A case that failed half-way may have left the folder read-only.
        mendWrites(false);
        // Detached, the notes file stays open on the small disk until the store closes.
        if (mounted)
            ::umount2(folder().toUtf8().constData(), MNT_DETACH);
        mounted = false;
        store.reset();
    }

    void theStartingRowIsMadeOnce() {
        session.title = QString();
        const auto id = ensure();
        QVERIFY(id);
        QCOMPARE(note->currentSessionNoteId(), id);
        QVERIFY(note->hasCreatedNoteForCurrentSession());
        QCOMPARE(ensure(), id);
        QCOMPARE(rows().size(), 1);
        QCOMPARE(row(*id)->title, QStringLiteral("Untitled Meeting"));
        // The start is no note the user has to be told of.
        QVERIFY(created.isEmpty());
        QVERIFY(warnings.isEmpty());
    }

    // The store refused the starting row for a passing cause (its file was
    // busy): the session has its note at once, and the save writes the row.
    void aRefusedStartingRowIsWrittenAtTheSave() {
        auto lock = StoreFault::lock(store->path());
        QVERIFY(lock.isActive());
        std::optional<QUuid> id;
        note->ensure([&id](const QUuid& ready) { id = ready; });
        QVERIFY(id);
        QCOMPARE(note->currentSessionNoteId(), id);
        QVERIFY(note->hasStartingRow());
        QVERIFY(!note->hasCreatedNoteForCurrentSession());
        QTRY_VERIFY_WITH_TIMEOUT(!store->notifier().hasPendingWrites(), 10000);
        lock.release();
        QVERIFY(!note->hasStartingRow());
        QVERIFY(!row(*id));
        QVERIFY(warnings.isEmpty());
        QCOMPARE(save(false), std::optional(true));
        QCOMPARE(row(*id)->userNotes, QStringLiteral("Typed"));
        QCOMPARE(created, QList<QUuid>({*id}));
    }

    void aDiscardedStartingRowIsRemovedOnlyOnceItIsIn_data() {
        QTest::addColumn<bool>("answeredFirst");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("removed");
        QTest::newRow("row in") << true << false << true;
        QTest::newRow("row on its way, then in") << false << false << true;
        QTest::newRow("row on its way, then refused") << false << true << false;
    }
    void aDiscardedStartingRowIsRemovedOnlyOnceItIsIn() {
        QFETCH(bool, answeredFirst);
        QFETCH(bool, refused);
        QFETCH(bool, removed);
        auto lock = StoreFault::lock(store->path());
        QVERIFY(lock.isActive());
        if (!refused)
            lock.release();
        std::optional<QUuid> id;
        note->ensure([&id](const QUuid& ready) { id = ready; });
        QVERIFY(id);
        if (answeredFirst)
            QTRY_VERIFY(note->hasCreatedNoteForCurrentSession());
        bool removing = false;
        note->discardStartingRow(*id, [&removing] { removing = true; });
        QCOMPARE(removing, answeredFirst);
        QTRY_VERIFY_WITH_TIMEOUT(!store->notifier().hasPendingWrites(), 10000);
        QCOMPARE(removing, removed);
    }

    // The store refused the meeting's row from its start: the user is told
    // once; the checkpoints and the save fail without another warning, the
    // save saying why; once the cause is mended the next checkpoint keeps the
    // meeting.
    void aMeetingStartedOnARefusingStoreIsToldOnceAndKept_data() { refusalCauses(); }
    void aMeetingStartedOnARefusingStoreIsToldOnceAndKept() {
        QFETCH(bool, diskFull);
        QFETCH(QString, warning);
        QFETCH(QString, failure);
        if (!canRefuse(diskFull))
            QSKIP("This process can neither mount a small disk nor give up root's access to every folder.");
        QVERIFY(refuseWrites(diskFull));
        const auto id = ensure();
        QVERIFY(id);
        QCOMPARE(warnings, QStringList{warning});
        QVERIFY(checkpoint(*id, 3));
        QVERIFY(checkpoint(*id, 4));
        QCOMPARE(save(false), std::optional(false));
        QCOMPARE(writer->saveFailureText(), failure);
        QVERIFY(created.isEmpty());

        QVERIFY(mendWrites(diskFull));
        session.userNotes = QStringLiteral("Typed while refused");
        QVERIFY(checkpoint(*id, 5));
        QCOMPARE(row(*id)->userNotes, QStringLiteral("Typed while refused"));
        QCOMPARE(row(*id)->totalMeetingTime, 5.0);
        QCOMPARE(save(false), std::optional(true));
        QCOMPARE(created, QList<QUuid>({*id}));
        QCOMPARE(warnings, QStringList{warning});
    }

    // The store starts refusing while the meeting records: the row keeps its
    // last checkpoint, the save fails naming the cause and keeps the meeting,
    // and succeeds once the cause is mended.
    void aStoreRefusingWritesDuringTheMeetingFailsTheSaveUntilMended_data() { refusalCauses(); }
    void aStoreRefusingWritesDuringTheMeetingFailsTheSaveUntilMended() {
        QFETCH(bool, diskFull);
        QFETCH(QString, failure);
        if (!canRefuse(diskFull))
            QSKIP("This process can neither mount a small disk nor give up root's access to every folder.");
        const auto id = ensure();
        QVERIFY(id);
        QVERIFY(checkpoint(*id, 3));
        QVERIFY(refuseWrites(diskFull));
        session.userNotes = QStringLiteral("Typed while refused");
        QVERIFY(checkpoint(*id, 4));
        QCOMPARE(row(*id)->userNotes, QStringLiteral("Typed"));
        QCOMPARE(save(false), std::optional(false));
        QCOMPARE(writer->saveFailureText(), failure);

        QVERIFY(mendWrites(diskFull));
        QCOMPARE(save(false), std::optional(true));
        QCOMPARE(row(*id)->userNotes, QStringLiteral("Typed while refused"));
        QVERIFY(created.isEmpty());
        QVERIFY(warnings.isEmpty());
    }

    void theSaveGoesToTheRightNote_data() {
        QTest::addColumn<bool>("resuming");
        QTest::addColumn<bool>("resumedNote");
        QTest::addColumn<QString>("target");
        QTest::newRow("resuming: the resumed note") << true << true << "resumed";
        QTest::newRow("resuming without a resumed note: the session's") << true << false << "session";
        QTest::newRow("a new meeting: the session's") << false << true << "session";
    }
    void theSaveGoesToTheRightNote() {
        QFETCH(bool, resuming);
        QFETCH(bool, resumedNote);
        QFETCH(QString, target);
        session.rawTranscript = QStringLiteral("Said at the start");
        const QUuid sessionId = ensure().value_or(QUuid());
        const QUuid resumedId = storedNote(QStringLiteral("Resumed"));
        session.rawTranscript = QStringLiteral("Said");
        if (resumedNote)
            note->resumedNoteId = resumedId;
        QCOMPARE(save(resuming), std::optional(true));
        const QUuid written = target == QLatin1String("resumed") ? resumedId : sessionId;
        const QUuid untouched = target == QLatin1String("resumed") ? sessionId : resumedId;
        QCOMPARE(row(written)->rawTranscript, QStringLiteral("Said"));
        QVERIFY(row(untouched)->rawTranscript != QStringLiteral("Said"));
        QCOMPARE(rows().size(), 2);
        QVERIFY(created.isEmpty());
        QCOMPARE(note->currentSessionNoteId(), std::optional(sessionId));
    }

    void aSessionWithoutANoteGetsANewOne_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("with notes") << "Typed" << true;
        QTest::newRow("holding nothing") << "" << false;
    }
    // A new note holding nothing is still kept, but the save says there was
    // nothing to save.
    void aSessionWithoutANoteGetsANewOne() {
        QFETCH(QString, notes);
        QFETCH(bool, saved);
        session.userNotes = notes;
        session.rawTranscript = QString();
        QCOMPARE(save(false), std::optional(saved));
        QCOMPARE(rows().size(), 1);
        const QUuid id = rows().first().id;
        QCOMPARE(note->currentSessionNoteId(), std::optional(id));
        QVERIFY(note->hasCreatedNoteForCurrentSession());
        QCOMPARE(created, QList<QUuid>({id}));
    }

    void aRefusedNewNoteIsAFailedSave() {
        auto lock = StoreFault::lock(store->path());
        QVERIFY(lock.isActive());
        QCOMPARE(save(false), std::optional(false));
        lock.release();
        QVERIFY(rows().isEmpty());
        QVERIFY(!note->currentSessionNoteId());
        QVERIFY(created.isEmpty());
    }

    void closingForgetsTheMeetingButNotTheSessionsNote() {
        const QUuid id = ensure().value_or(QUuid());
        note->activeMeetingNoteId = id;
        note->resumedNoteId = QUuid::createUuid();
        note->closeMeeting();
        QVERIFY(!note->activeMeetingNoteId());
        QVERIFY(!note->resumedNoteId());
        QCOMPARE(note->currentSessionNoteId(), std::optional(id));
        QVERIFY(note->hasCreatedNoteForCurrentSession());
    }
};

QTEST_GUILESS_MAIN(tst_SessionNote)
#include "tst_SessionNote.moc"
