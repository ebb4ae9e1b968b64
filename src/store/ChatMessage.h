#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

// One turn of a conversation about a meeting. A note stores its conversation as
// the JSON text of a list of these ("[]" when empty).
struct ChatMessage {
    ChatMessage(QString text, bool isFromUser);

    QUuid id;
    QString text;
    bool isFromUser = false;
    QDateTime timestamp;

    // Compact JSON with the keys in the order "id", "text", "isFromUser", "timestamp".
    QByteArray toJson() const;
    // "id" is not read: a decoded message gets a new identity.
    static Result<ChatMessage> fromJson(const QJsonObject& object);

    static QString encodeConversation(const QList<ChatMessage>& messages);
    static Result<QList<ChatMessage>> decodeConversation(const QString& text);

    friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

size_t qHash(const ChatMessage& message, size_t seed = 0);
