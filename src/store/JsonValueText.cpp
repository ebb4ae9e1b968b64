#include "JsonValueText.h"

#include <QJsonArray>
#include <QJsonDocument>

QByteArray jsonValueText(const QJsonValue& value) {
    // QJsonDocument writes only arrays and objects: the value's text stands between the brackets.
    const QByteArray document = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return document.mid(1, document.size() - 2);
}
