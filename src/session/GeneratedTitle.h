#pragma once

#include <QString>

// A meeting title made of a model's answer to the title prompt. Models do not
// always answer with one plain line: some write a heading, a rule, a list, a
// code fence, a label ("Title: ..."), a line that introduces the title, or
// several paragraphs, and a reasoning model may be cut off while it still
// thinks. The title is the first line with words that is not such an
// introduction, without Markdown marks, the label or surrounding quotes, cut at
// a word to a sane length.
namespace GeneratedTitle {

// The longest title kept, in UTF-16 units; a cut never splits a character.
constexpr qsizetype maximumLength = 80;

// The title in `answer`; empty when it holds none, and the meeting keeps the
// title it has.
QString from(const QString& answer);

} // namespace GeneratedTitle
