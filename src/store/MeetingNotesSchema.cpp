/*
 * Turns structured meeting notes into a JSON object and back. Reading is strict and all or
 * nothing: the first required field that is missing, or any known field of the wrong type, ends it
 * with an error naming the top-level key. An optional field that is absent or null stays unset,
 * and writing leaves unset fields out, so "not given" and "given but empty" remain different after
 * a round trip. Keys not known here are ignored and are not written back.
 */
#include "MeetingNotesSchema.h"

#include <QJsonArray>

namespace {

Error notesDecodingError(const QString& key) {
    return Error{QStringLiteral("MeetingNotesSchema"), 1,
                 QStringLiteral("\"%1\" is missing or has the wrong type").arg(key)};
}

QJsonArray toArray(const QStringList& list) { return QJsonArray::fromStringList(list); }

// A missing key gives an undefined value, which is no string, so missing and wrongly typed look
// the same to the caller. Numbers and booleans are not converted.
std::optional<QString> readString(const QJsonObject& object, const QString& key) {
    const auto value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// One element that is no string refuses the whole list: ["a", 3] gives nothing, while [] gives an
// empty list.
std::optional<QStringList> readStrings(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const auto& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

// Absent or null reads as absent; any other value must be a list of strings.
bool readOptionalStrings(const QJsonObject& object, const QString& key, std::optional<QStringList>& out) {
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    // An unset `out` after this means a wrong type, which the caller must report; the early return
    // above leaves `out` unset and is still a success.
    out = readStrings(value);
    return out.has_value();
}

// The same rule for one string: false means a value of the wrong type, never a missing one.
bool readOptionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out) {
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    out = readString(object, key);
    return out.has_value();
}

} // namespace

// The type, participants and topics are written even when empty, because fromJson() refuses an
// object without them.
QJsonObject MeetingNotesSchema::toJson() const {
    QJsonArray topicArray;
    for (const auto& topic : topics)
        topicArray.append(QJsonObject{{QStringLiteral("name"), topic.name},
                                      {QStringLiteral("keyPoints"), toArray(topic.keyPoints)}});
    QJsonObject object{{QStringLiteral("meetingType"), meetingType},
                       {QStringLiteral("participants"), toArray(participants)},
                       {QStringLiteral("topics"), topicArray}};
    // An unset list gets no key, an empty one is written as [].
    const auto putStrings = [&object](const QString& key, const std::optional<QStringList>& list) {
        if (list)
            object.insert(key, toArray(*list));
    };
    putStrings(QStringLiteral("decisions"), decisions);
    if (actionItems) {
        QJsonArray items;
        for (const auto& item : *actionItems) {
            QJsonObject itemObject{{QStringLiteral("description"), item.description}};
            // Left out when unset, not written as null or "".
            if (item.assignee)
                itemObject.insert(QStringLiteral("assignee"), *item.assignee);
            if (item.deadline)
                itemObject.insert(QStringLiteral("deadline"), *item.deadline);
            items.append(itemObject);
        }
        object.insert(QStringLiteral("actionItems"), items);
    }
    putStrings(QStringLiteral("nextSteps"), nextSteps);
    putStrings(QStringLiteral("pendingDecisions"), pendingDecisions);
    putStrings(QStringLiteral("technicalDetails"), technicalDetails);
    putStrings(QStringLiteral("industryTerms"), industryTerms);
    return object;
}

Result<MeetingNotesSchema> MeetingNotesSchema::fromJson(const QJsonObject& object) {
    MeetingNotesSchema schema;
    const auto meetingType = readString(object, QStringLiteral("meetingType"));
    if (!meetingType)
        return notesDecodingError(QStringLiteral("meetingType"));
    schema.meetingType = *meetingType;
    const auto participants = readStrings(object.value(QStringLiteral("participants")));
    if (!participants)
        return notesDecodingError(QStringLiteral("participants"));
    schema.participants = *participants;

    const auto topics = object.value(QStringLiteral("topics"));
    if (!topics.isArray())
        return notesDecodingError(QStringLiteral("topics"));
    for (const auto& element : topics.toArray()) {
        // For an element that is no object this gives an empty one, so the reads below are
        // harmless; the element is refused by the test after them.
        const auto topic = element.toObject();
        const auto name = readString(topic, QStringLiteral("name"));
        const auto keyPoints = readStrings(topic.value(QStringLiteral("keyPoints")));
        // A fault inside a topic is reported under "topics", without its position or inner key.
        if (!element.isObject() || !name || !keyPoints)
            return notesDecodingError(QStringLiteral("topics"));
        schema.topics.append({*name, *keyPoints});
    }

    const auto actionItems = object.value(QStringLiteral("actionItems"));
    // Null counts as absent, so `schema.actionItems` stays unset; [] passes on and sets it to an
    // empty list.
    if (!actionItems.isUndefined() && !actionItems.isNull()) {
        if (!actionItems.isArray())
            return notesDecodingError(QStringLiteral("actionItems"));
        QList<ActionItem> items;
        for (const auto& element : actionItems.toArray()) {
            const auto itemObject = element.toObject();
            const auto description = readString(itemObject, QStringLiteral("description"));
            ActionItem item;
            // The optional readers fill `item` as part of the test, so an item with a bad deadline
            // may already have its assignee; it is dropped with the rest.
            if (!element.isObject() || !description ||
                !readOptionalString(itemObject, QStringLiteral("assignee"), item.assignee) ||
                !readOptionalString(itemObject, QStringLiteral("deadline"), item.deadline))
                return notesDecodingError(QStringLiteral("actionItems"));
            item.description = *description;
            items.append(item);
        }
        schema.actionItems = items;
    }

    // Pairs each key with the member it fills, so the loop writes straight into `schema`. A new
    // optional list needs an entry here and a putStrings() call in toJson(), or it is lost one
    // way.
    const std::pair<QString, std::optional<QStringList>*> optionalLists[] = {
        {QStringLiteral("decisions"), &schema.decisions},
        {QStringLiteral("nextSteps"), &schema.nextSteps},
        {QStringLiteral("pendingDecisions"), &schema.pendingDecisions},
        {QStringLiteral("technicalDetails"), &schema.technicalDetails},
        {QStringLiteral("industryTerms"), &schema.industryTerms}};
    for (const auto& [key, target] : optionalLists) {
        if (!readOptionalStrings(object, key, *target))
            return notesDecodingError(key);
    }
    return schema;
}
