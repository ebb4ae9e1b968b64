#pragma once

#include "TranscriptionResult.h"

#include <QList>
#include <QString>

#include <optional>

// How a meeting's list of results takes in a new one: one entry per chunk,
// source and kind, and no snapshot beside the finished text of its chunk.
namespace TranscriptMerge {

// `kept` without the entries `result` replaces (those of its chunk and source:
// both kinds for a finished result, only snapshots for a snapshot), or nothing
// when `result` is a snapshot of a chunk whose finished text is kept: it is
// older and must not come back.
std::optional<QList<TranscriptionResult>> withoutReplaced(const QList<TranscriptionResult>& kept,
                                                          const TranscriptionResult& result);

// "Summary of <n> transcriptions: <the first 100 characters of the texts in
// timestamp order>...".
QString summary(QList<TranscriptionResult> results);

} // namespace TranscriptMerge
