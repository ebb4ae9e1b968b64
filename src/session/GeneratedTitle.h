#pragma once

#include <QString>

// A meeting title made of a model's answer to the title prompt. Models do not
// always answer with one plain line: some write a heading, a list, a code
// fence or several paragraphs. The title is the first line with words, without
// Markdown marks or surrounding quotes, cut at a word to a sane length.
namespace GeneratedTitle {

// The longest title kept, in characters.
constexpr qsizetype maximumLength = 80;

// The title in `answer`; empty when it holds no words.
QString from(const QString& answer);

} // namespace GeneratedTitle
