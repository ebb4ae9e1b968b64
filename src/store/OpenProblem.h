#pragma once

#include "platform/Error.h"

class QString;

// Why meetings cannot be kept in the notes file, said for the user: where the
// file is, what went wrong and what to do. Domain "SQLiteManager" and the
// SQLite result code behind it. SQLite's own words never enter these texts:
// the caller logs them.
struct OpenProblem {
    static Error cannotOpen(const QString& path, int code);
    // The file's header or schema cannot be read.
    static Error unreadable(const QString& path, int code);
    // The file opened, but a page of it is damaged.
    static Error damaged(const QString& path);
    static Error readOnly(const QString& path);
    // A step that brings the file to this version's schema failed and was undone.
    static Error notBroughtUpToDate(const QString& path, const Error& failure);

    // Whether `error` is one of the above, written for the user.
    static bool isOne(const Error& error);
};
