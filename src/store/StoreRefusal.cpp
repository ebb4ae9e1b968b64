#include "StoreRefusal.h"

#include "OpenProblem.h"

#include <sqlite3.h>

std::optional<StoreRefusal> StoreRefusal::of(const std::optional<Error>& error) {
    if (!error || error->domain != QLatin1String("SQLiteManager"))
        return std::nullopt;
    switch (error->code) {
    case SQLITE_FULL:
        return StoreRefusal{QStringLiteral("the disk is full"), QStringLiteral("free some disk space")};
    case SQLITE_READONLY:
        return StoreRefusal{QStringLiteral("the notes database is read-only"),
                            QStringLiteral("make the file and its folder writable")};
    default:
        break;
    }
    if (meansDamage(error))
        return StoreRefusal{QStringLiteral("the notes database is damaged"),
                            QStringLiteral("move it aside and restart BrindleQuorum")};
    return std::nullopt;
}

bool StoreRefusal::meansDamage(const std::optional<Error>& error) {
    return error && error->domain == QLatin1String("SQLiteManager") &&
           (error->code == SQLITE_CORRUPT || error->code == SQLITE_NOTADB);
}

QString StoreRefusal::describe(const Error& error) {
    // SQLite's own words say what failed, not what it means for the user: the
    // log keeps them, and those of any other layer. Only a text written for the
    // user is shown as it is.
    if (const auto refusal = of(error))
        return QStringLiteral("Your change could not be saved: %1. Nothing more can be saved until you %2.")
            .arg(refusal->cause, refusal->remedy);
    if (OpenProblem::isOne(error))
        return error.description;
    return QStringLiteral(
        "Your meetings could not be read or changed. Try again; if it keeps failing, restart BrindleQuorum.");
}
