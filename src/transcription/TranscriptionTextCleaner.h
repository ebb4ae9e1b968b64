#pragma once

#include <QString>

// The cloud endpoint sometimes answers with Whisper's special tokens and
// timestamps still in the text; these turn such a text into plain sentences.
namespace TranscriptionTextCleaner {

// A text without "<|" comes back unchanged.
QString cleanTranscriptionText(const QString& text);

// Sentences (split at ".", "!" and "?") without repeats and without those
// shorter than 4 characters, each ending with ". ".
QString removeRepeatedSentences(const QString& text);

} // namespace TranscriptionTextCleaner
