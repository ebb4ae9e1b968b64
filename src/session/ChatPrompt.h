#pragma once

#include "platform/Error.h"

#include <QList>
#include <QString>

#include <optional>

struct ChatMessage;
struct ProviderReply;

// The texts a meeting chat sends (the history, the transcript block and the
// system prompt) and how it reads the providers' replies. Pure functions.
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

// The error domain of OpenAI's chat API as the chat reads it.
inline constexpr auto openAIDomain = "OpenAIChatClient";

// OpenAI's reply: the first choice's text when it is plain text, else nothing;
// a time-out, a failed transfer, an error status or a body that is not JSON
// fails with the domain above.
Result<std::optional<QString>> readOpenAIReply(const ProviderReply& reply);

// OpenRouter's reply: 1004 when the limit passed, the transfer's failure when
// nothing arrived, else what parseOpenRouterReply makes of the output,
// whatever the status.
Result<QString> readOpenRouterReply(const ProviderReply& reply);

} // namespace ChatPrompt
