/*
 * Fetches one note from the database and turns the three outcomes, found, no such row and failed
 * read, into either the note or a message for the user, with the other left empty.
 */
#include "SavedNoteReader.h"

#include "store/DatabaseManager.h"

void SavedNoteReader::read(const QUuid& id, QObject* context, std::function<void(Read)> done) const {
    m_database.getNote(id, context, [done = std::move(done)](Result<std::optional<Note>> stored) {
        if (stored && stored.value())
            return done({*stored.value(), {}});
        done({std::nullopt, stored ? QStringLiteral("This meeting is no longer in the notes database.")
                                   : QStringLiteral("The meeting could not be read from the notes database, so "
                                                    "it was not resumed. Try again.")});
    });
}
