/*
 * Converts chat messages to and from JSON text. Encoding writes each message as an object and
 * joins the objects into an array. Decoding parses the array, checks each element and gives up at
 * the first bad one, so a caller gets the whole conversation or an error, never a part of it.
 */
#include "ChatMessage.h"

#include "IsoDate.h"
#include "JsonValueText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
Error chatDecodingError(const QString& description) {
    return Error{QStringLiteral("ChatMessage"), 1, description};
}
} // namespace

ChatMessage::ChatMessage(QString text, bool isFromUser)
    : id(QUuid::createUuid()), text(std::move(text)), isFromUser(isFromUser), timestamp(IsoDate::now()) {}

// QJsonObject sorts its keys and would put isFromUser before text; joining the pieces by hand
// keeps the order, and jsonValueText supplies each value.
QByteArray ChatMessage::toJson() const {
    // Written key by key, in field order.
    return "{\"id\":" + jsonValueText(id.toString(QUuid::WithoutBraces).toUpper()) +
           ",\"text\":" + jsonValueText(text) + ",\"isFromUser\":" + jsonValueText(isFromUser) +
           ",\"timestamp\":" + jsonValueText(IsoDate::format(timestamp)) + '}';
}

// Checks text, isFromUser and timestamp in that order and reports the first that fails. The id in
// the object is not read: the constructor gives the message a new one.
Result<ChatMessage> ChatMessage::fromJson(const QJsonObject& object) {
    const auto text = object.value(QStringLiteral("text"));
    const auto isFromUser = object.value(QStringLiteral("isFromUser"));
    const auto timestamp = object.value(QStringLiteral("timestamp"));
    if (!text.isString())
        return chatDecodingError(QStringLiteral("\"text\" is missing or not a string"));
    if (!isFromUser.isBool())
        return chatDecodingError(QStringLiteral("\"isFromUser\" is missing or not a boolean"));
    const auto time = timestamp.isString() ? IsoDate::parse(timestamp.toString()) : std::nullopt;
    if (!time)
        return chatDecodingError(QStringLiteral("\"timestamp\" is missing or not an ISO 8601 time"));
    ChatMessage message(text.toString(), isFromUser.toBool());
    // Replaces the current time that the constructor has just set.
    message.timestamp = *time;
    return message;
}

QString ChatMessage::encodeConversation(const QList<ChatMessage>& messages) {
    QByteArrayList objects;
    for (const auto& message : messages)
        objects.append(message.toJson());
    // An empty list gives "[]", which decodes to an empty list again.
    return QString::fromUtf8('[' + objects.join(',') + ']');
}

Result<QList<ChatMessage>> ChatMessage::decodeConversation(const QString& text) {
    const auto document = QJsonDocument::fromJson(text.toUtf8());
    // Text that does not parse yields a null document, so it ends here too.
    if (!document.isArray())
        return chatDecodingError(QStringLiteral("A conversation is not a JSON array"));
    QList<ChatMessage> messages;
    for (const auto& element : document.array()) {
        // An element that is not an object turns into an empty one and fails on the missing
        // "text".
        auto message = fromJson(element.toObject());
        if (!message)
            return message.error();
        messages.append(std::move(message).value());
    }
    return messages;
}

size_t qHash(const ChatMessage& message, size_t seed) {
    // Equal messages must hash alike, so a field belongs here only if equality compares it too.
    return qHashMulti(seed, message.id, message.text, message.isFromUser, message.timestamp);
}
