#pragma once

#include "platform/Error.h"

#include <QString>

// What a check of the notes file for damage found (DamageCheck).
struct DamageFinding {
    enum class Kind { sound, damaged, unreadable };
    Kind kind = Kind::sound;
    // damaged: what the check or SQLite said of the damage.
    QString detail;
    // unreadable: why the file could not be read (another program holds it, say).
    Error error;
};
