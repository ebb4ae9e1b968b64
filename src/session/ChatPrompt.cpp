/*
 * Builds the text for a chat model and reads the providers' replies. transcriptContext() wraps the
 * transcript, systemPrompt() places the result and the notes below the guidelines, and
 * instructions() appends the history. The functions keep no state, so the caller carries the texts
 * from one to the next and has to give the first two the same inclusion mode. A well-formed reply
 * without choices is a success holding nothing for OpenAI, but an error for OpenRouter.
 */
#include "ChatPrompt.h"

#include "ChatViewModelError.h"

#include "ai/ProviderReply.h"
#include "store/ChatMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace ChatPrompt {
namespace {

constexpr qsizetype historyLimit = 10;

// One domain carries codes from several sources: network errors, HTTP statuses and JSON parse
// errors. Small numbers can coincide, so a code means little without its description.
Error openAIError(int code, const QString& description) {
    return Error{QString::fromLatin1(openAIDomain), code, description};
}

// The last `count` grapheme clusters, or nothing when the text has no more than that.
std::optional<QString> lastCharacters(const QString& text, qsizetype count) {
    // Steps back over whole graphemes, so an emoji made of several code units is not split. For
    // "abc" and a count of 2 the position goes 3, 2, 1 and "bc" is left; with 3 it reaches 0 and
    // nothing is returned. A count of zero or less skips the loop and gives an empty text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype taken = 0;
    while (taken < count) {
        if (finder.toPreviousBoundary() <= 0)
            return std::nullopt;
        ++taken;
    }
    return text.mid(finder.position());
}

} // namespace

QString history(const QList<ChatMessage>& messages) {
    const qsizetype before = std::max<qsizetype>(messages.size() - 1, 0);
    const qsizetype taken = std::min(before, historyLimit);
    QString text;
    for (qsizetype i = messages.size() - taken; i < messages.size(); ++i) {
        const auto& message = messages.at(i);
        text += (message.isFromUser ? QStringLiteral("User") : QStringLiteral("Assistant")) +
                QStringLiteral(": ") + message.text + QLatin1Char('\n');
    }
    return text;
}

QString transcriptContext(TranscriptInclusion mode, const QString& rawTranscript, int tokenLimit) {
    const QString open = QStringLiteral("<meeting_transcript>\n");
    const QString close = QStringLiteral("\n</meeting_transcript>");
    switch (mode) {
    case TranscriptInclusion::none:
        return {};
    case TranscriptInclusion::full:
        return open + rawTranscript + close;
    case TranscriptInclusion::partial:
        // Four characters are allowed per token: a limit of 1000 keeps the last 4000. Widening
        // before the multiplication keeps a large limit from overflowing int.
        if (const auto tail = lastCharacters(rawTranscript, qsizetype(tokenLimit) * 4))
            return open + QStringLiteral("[Showing the most recent portion of the transcript]\n\n") + *tail +
                   close;
        return open + rawTranscript + close;
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QString systemPrompt(TranscriptInclusion mode, const QString& transcriptContext,
                     const QString& formattedNotes, const QString& userNotes) {
    QString access;
    // Stays empty for a full transcript, so the guidelines then end at the fifth.
    QString sixthGuideline;
    switch (mode) {
    case TranscriptInclusion::none:
        access = QStringLiteral("You have access to the AI summary and user notes from this meeting, but not "
                                "the raw transcript.");
        sixthGuideline =
            QStringLiteral("6. If asked about specific details from the meeting transcript, explain that "
                           "you don't have access to the raw transcript.");
        break;
    case TranscriptInclusion::partial:
        access =
            QStringLiteral("You have access to a portion of the transcript and notes from this meeting.");
        sixthGuideline =
            QStringLiteral("6. If asked about details that might be in earlier parts of the meeting, "
                           "explain that you only have access to the most recent portion of the "
                           "transcript.");
        break;
    case TranscriptInclusion::full:
        access = QStringLiteral("You have access to the full transcript and notes from this meeting.");
        break;
    }
    // The pieces are joined rather than filled into placeholders, so a %1 in the notes or
    // transcript stays as it is. The summary and notes tags are written even around empty text.
    return QStringLiteral("You are an AI assistant helping with a meeting recording. ") + access +
           QStringLiteral(
               "\n\nGuidelines:\n1. Provide concise, helpful responses focused on the user's question\n2. "
               "Keep your answers brief (1-3 sentences when possible)\n3. If asked about the meeting "
               "content, reference specific details from the conversation if available\n4. If asked to "
               "summarize, focus on key points, decisions, and action items\n5. Be helpful in answering "
               "questions about the meeting but avoid making things up\n") +
           sixthGuideline + QStringLiteral("\n\nYour tone should be professional but conversational.\n\n") +
           transcriptContext + QStringLiteral("\n\n<ai_summary>\n") + formattedNotes +
           QStringLiteral("\n</ai_summary>\n\n<user_notes>\n") + userNotes +
           QStringLiteral("\n</user_notes>");
}

QString instructions(const QString& systemPrompt, const QString& history) {
    return systemPrompt + QStringLiteral("\n\nConversation history:\n") + history;
}

Result<QString> parseOpenRouterReply(const QByteArray& output) {
    // Stateless makes a character cut off at the end count as an error instead of being held back
    // for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on conversion to QString; with auto here, hasError() would be asked
    // before anything was decoded.
    const QString text = decoder.decode(output);
    if (decoder.hasError())
        return ChatViewModelError::unreadableOpenRouterResponse();
    // Anything but a JSON object becomes an empty object here and so ends at the last error below.
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    // An answer wins over an error object in the same reply; the error is looked at only when the
    // first choice has no text.
    const auto choices = object.value(QLatin1String("choices")).toArray();
    if (!choices.isEmpty()) {
        const auto message = choices.first().toObject().value(QLatin1String("message"));
        const auto content = message.toObject().value(QLatin1String("content"));
        if (message.isObject() && content.isString())
            return content.toString();
    }
    const auto error = object.value(QLatin1String("error"));
    const auto errorMessage = error.toObject().value(QLatin1String("message"));
    if (error.isObject() && errorMessage.isString())
        return ChatViewModelError::openRouterError(errorMessage.toString());
    return ChatViewModelError::unparsableOpenRouterResponse();
}

Result<std::optional<QString>> readOpenAIReply(const ProviderReply& reply) {
    if (reply.timedOut)
        return openAIError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out."));
    if (!reply.statusCode)
        return openAIError(reply.transferError.code, reply.transferError.description);
    // Tested before the body is parsed, so an HTML error page yields its status rather than a JSON
    // error. Without a server message, 503 reads "HTTP status 503".
    if (!reply.hasSuccessStatus())
        return openAIError(*reply.statusCode, reply.serverMessage.value_or(
                                                  QStringLiteral("HTTP status %1").arg(*reply.statusCode)));
    QJsonParseError parseError;
    const auto document = QJsonDocument::fromJson(reply.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return openAIError(parseError.error, parseError.errorString());
    const auto choices = document.object().value(QLatin1String("choices")).toArray();
    if (choices.isEmpty())
        return std::optional<QString>();
    const auto content =
        choices.first().toObject().value(QLatin1String("message")).toObject().value(QLatin1String("content"));
    if (!content.isString())
        return std::optional<QString>();
    return std::optional(content.toString());
}

Result<QString> readOpenRouterReply(const ProviderReply& reply) {
    if (reply.timedOut)
        return ChatViewModelError::openRouterTimedOut();
    // A failed transfer that still brought a body goes on to the parser, because the body may hold
    // the provider's own error message.
    if (reply.body.isEmpty() && reply.transferFailed())
        return reply.transferError;
    return parseOpenRouterReply(reply.body);
}

} // namespace ChatPrompt
