#pragma once

#include "platform/Error.h"
#include "store/Note.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class DatabaseNotifier;

// Direct access to a notes file beside the code under test, for building old
// files and checking what was really written.
namespace StoreFixtures {

Note makeNote(const QString& title, const QString& transcript = {}, const QString& aiNotes = {},
              const QString& userNotes = {}, const QDateTime& createdAt = QDateTime::currentDateTimeUtc());

// Every field the store keeps of a note, joined by "|", for comparing a note
// with what was read back.
QString storedFields(const Note& note);

// Queue the write with the notifier and wait until it is published; the
// outcome its completion learned.
Result<void> saveAndWait(DatabaseNotifier& notifier, const Note& note, bool reload = true);
Result<void> updateAndWait(DatabaseNotifier& notifier, const Note& note);
Result<void> deleteAndWait(DatabaseNotifier& notifier, const QList<QUuid>& ids);
// Has the notifier read its list afresh and returns the note `id` as listed
// there, without its texts; none when the list lacks it.
std::optional<Note> listedAfresh(DatabaseNotifier& notifier, const QUuid& id);

// Runs each statement on its own connection; fails the test on an error.
void execute(const QString& path, const QStringList& statements);
// The first column of every row, as text ("NULL" for NULL).
QStringList column(const QString& path, const QString& sql);
// Every hit of an FTS5 expression with the excerpts of all four fields, from
// one statement over every hit as the search ran before it made excerpts row
// by row: "<id>|<label>:<excerpt>|..." per hit, newest first, excerpts
// without highlight markers and only those that carry one.
QStringList searchInOneStatement(const QString& path, const QString& expression);
// "ok", or the reason FTS5 gives for an index out of step with `notes`.
QString fullTextIntegrity(const QString& path);

// A file as an earlier release left it at `version` (1 to 6), with the old
// full-text triggers from version 3 on. Holds two notes written at version 1
// ("Alpha planning", "Beta review") and, from version 3 on, one written at the
// file's own version ("Gamma retro") through the old triggers.
void createHistoricalDatabase(const QString& path, int version);

// A file at the current schema holding `count` meetings whose transcripts
// take about a page each, so that the notes table's tree has interior pages
// below its root. The meetings' ids.
QList<QUuid> createLargeDatabase(const QString& path, int count);
// Overwrites, as a disk fault would, the interior page of the notes table
// that leads to its newest rows; the file's header and schema stay sound.
// The listing, which reads the list-order index, still reads the file;
// adding a meeting, or changing one of the newest, meets the damaged page.
// A connection open on the file reads the damage at its next statement.
void damageNewestNotesPage(const QString& path);
// Frees half the meetings' pages, then overwrites the first page of the list
// of free pages with pointers past the file's end; every table stays sound.
void damageFreePageList(const QString& path);
// Moves the newest meeting's time of creation in the notes table alone, as a
// write that bypassed the list-order index would: the index keeps the entry
// it had. Every page stays sound, so SQLite's quick check finds nothing and
// its integrity check finds the index out of step with its table.
void putListingIndexOutOfStep(const QString& path);
// What SQLite's quick check of the file says: "ok" for a sound file.
QString quickCheck(const QString& path);
// What SQLite's integrity check of the file says: "ok" for a sound file.
QString integrityCheck(const QString& path);
QByteArray fileContents(const QString& path);

} // namespace StoreFixtures
