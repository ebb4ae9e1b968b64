#pragma once

#include "SummaryModelOption.h"

#include "platform/Error.h"

#include <QByteArray>
#include <QList>

// The model-list bodies of OpenAI-compatible servers and of LM Studio's REST
// API. A missing required key or a value of the wrong type spoils the whole list.
namespace ModelListDecoding {

inline constexpr auto domain = "DecodingError";

// {"data": [{"id": ...}]}, in the server's order, the id also as display name.
Result<QList<SummaryModelOption>> openAIModels(const QByteArray& body);

// {"models": [{"type", "key", "display_name"?}]}: only "llm" models, sorted by
// name case-insensitively in the user's locale, ties in the server's order.
Result<QList<SummaryModelOption>> lmStudioModels(const QByteArray& body);

} // namespace ModelListDecoding
