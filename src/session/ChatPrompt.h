#pragma once

#include "platform/Error.h"

#include <QList>
#include <QString>

struct ChatMessage;

// The texts a meeting chat sends: the history, the transcript block and the
// system prompt. Pure functions.
namespace ChatPrompt {

enum class TranscriptInclusion { none, partial, full };

// The newest messages before the question (the question is the last element),
// ten at most, as "User: …" / "Assistant: …" lines.
QString history(const QList<ChatMessage>& messages);

// The transcript block for the mode; the partial form keeps the last
// tokenLimit × 4 user-perceived characters.
QString transcriptContext(TranscriptInclusion mode, const QString& rawTranscript, int tokenLimit);

QString systemPrompt(TranscriptInclusion mode, const QString& transcriptContext,
                     const QString& formattedNotes, const QString& userNotes);

// The instructions a provider receives: the system prompt followed by the history.
QString instructions(const QString& systemPrompt, const QString& history);

// An OpenRouter reply: the first choice's text, or its error message (1005),
// else 1006; bytes that are not UTF-8 give 1003.
Result<QString> parseOpenRouterReply(const QByteArray& output);

} // namespace ChatPrompt
