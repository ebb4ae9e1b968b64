#pragma once

#include <QByteArray>

class QJsonValue;

// The compact JSON text of one value, escaped as QJsonDocument escapes it. For
// records written key by key, since QJsonObject would sort their keys.
QByteArray jsonValueText(const QJsonValue& value);
