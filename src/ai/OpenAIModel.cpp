#include "OpenAIModel.h"

#include "RawValue.h"

namespace OpenAIModels {

QString rawValue(OpenAIModel model) {
    switch (model) {
    case OpenAIModel::gpt4o:
        return QStringLiteral("gpt-4o");
    case OpenAIModel::gpt4oMini:
        return QStringLiteral("gpt-4o-mini");
    case OpenAIModel::o3Mini:
        return QStringLiteral("o3-mini");
    case OpenAIModel::o1Mini:
        return QStringLiteral("o1-mini");
    case OpenAIModel::o1:
        return QStringLiteral("o1");
    }
    return {};
}

std::optional<OpenAIModel> parse(const QString& text) {
    return parseRawValue(allCases, &rawValue, text);
}

} // namespace OpenAIModels
