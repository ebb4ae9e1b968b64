/*
 * Decodes two kinds of model-list body into SummaryModelOption values. Both decoders take the
 * outer array from requiredArray and read the required fields of its elements with requiredString.
 * The first Error met is returned in place of a partial list. The errors share a domain, and their
 * code tells broken JSON, an absent key and a wrong type apart.
 */
#include "ModelListDecoding.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace ModelListDecoding {

namespace {

enum Code { dataCorrupted = 1, keyNotFound, typeMismatch };

Error corrupted(const QJsonParseError& error) {
    return {domain, dataCorrupted,
            QStringLiteral("The data couldn't be read because it isn't in the correct format. (%1)")
                .arg(error.errorString())};
}

Error missing(const QString& key) {
    return {domain, keyNotFound,
            QStringLiteral("The data couldn't be read because it is missing. (No value for key \"%1\".)").arg(key)};
}

Error mismatch(const QString& key) {
    return {domain, typeMismatch,
            QStringLiteral("The data couldn't be read because it isn't in the correct format. (Unexpected type for "
                           "key \"%1\".)")
                .arg(key)};
}

// The array under `key` of a JSON object body.
Result<QJsonArray> requiredArray(const QByteArray& body, const QString& key) {
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return corrupted(error);
    // A root that is no object has no key to name, so the error carries an empty one.
    if (!document.isObject())
        return mismatch(QString());
    const auto value = document.object().value(key);
    // Undefined means that the key is absent. A key present with null goes on to the type check
    // and is a mismatch.
    if (value.isUndefined())
        return missing(key);
    if (!value.isArray())
        return mismatch(key);
    return value.toArray();
}

Result<QString> requiredString(const QJsonValue& element, const QString& key) {
    // An element that is no object is reported as a wrong type under the key that was looked for.
    if (!element.isObject())
        return mismatch(key);
    const auto value = element.toObject().value(key);
    if (value.isUndefined())
        return missing(key);
    if (!value.isString())
        return mismatch(key);
    return value.toString();
}

} // namespace

// An empty "data" array is a valid answer and gives an empty list.
Result<QList<SummaryModelOption>> openAIModels(const QByteArray& body) {
    const auto data = requiredArray(body, QStringLiteral("data"));
    if (!data)
        return data.error();
    QList<SummaryModelOption> options;
    for (const auto& descriptor : data.value()) {
        const auto id = requiredString(descriptor, QStringLiteral("id"));
        if (!id)
            return id.error();
        options.append({id.value(), id.value()});
    }
    return options;
}

Result<QList<SummaryModelOption>> lmStudioModels(const QByteArray& body) {
    const auto models = requiredArray(body, QStringLiteral("models"));
    if (!models)
        return models.error();
    QList<SummaryModelOption> options;
    // The fields are checked before the type filter, so a broken entry fails the list even if it
    // is not an "llm" and would have been left out.
    for (const auto& descriptor : models.value()) {
        const auto type = requiredString(descriptor, QStringLiteral("type"));
        if (!type)
            return type.error();
        const auto key = requiredString(descriptor, QStringLiteral("key"));
        if (!key)
            return key.error();
        // The name is optional: absent or null falls back to the key below, while a number, for
        // example, is an error.
        const auto displayName = descriptor.toObject().value(QLatin1String("display_name"));
        if (!displayName.isUndefined() && !displayName.isNull() && !displayName.isString())
            return mismatch(QStringLiteral("display_name"));
        if (type.value() == QLatin1String("llm"))
            options.append({key.value(), displayName.isString() ? displayName.toString() : key.value()});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(options.begin(), options.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.displayName, b.displayName) < 0;
    });
    return options;
}

} // namespace ModelListDecoding
