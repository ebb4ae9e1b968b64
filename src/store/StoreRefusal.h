#pragma once

#include "platform/Error.h"

#include <QString>

#include <optional>

// Why the notes store refuses writes, in the user's words, and what the user
// can do about it; only for the causes the user can mend (a full disk, a
// read-only file, a damaged file).
struct StoreRefusal {
    QString cause;  // "the disk is full"
    QString remedy; // "free some disk space"

    static std::optional<StoreRefusal> of(const std::optional<Error>& error);
    // Whether the store's error says the notes file is damaged.
    static bool meansDamage(const std::optional<Error>& error);
    // The store's error as the user reads it: what failed and what to do when
    // it is a refusal the user can mend, an OpenProblem as it is written, and
    // otherwise that the meetings could not be read or changed. No other
    // description is shown: SQLite's and the layers' own words go to the log.
    static QString describe(const Error& error);
};
