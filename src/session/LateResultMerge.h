#pragma once

#include <QList>

struct Note;
struct TranscriptionResult;

// Adds results that came after a meeting was saved to its stored note: its
// structured transcript takes each one in time order, and its plain
// transcript is written again from them, space-joined as a finish with late
// results writes it. A result is in the note once, however often it comes:
// it replaces what the note holds of its chunk and source (the chunk told by
// its index and its start second), a snapshot never replaces a finished text,
// and a text already there changes nothing. A note whose structured
// transcript cannot be read keeps it, and gains the new texts at the end of
// its plain one.
//
// Pure; runs where the note is changed (the store's queue).
namespace LateResultMerge {

// Whether the note changed.
bool add(Note& note, const QList<TranscriptionResult>& results);

} // namespace LateResultMerge
