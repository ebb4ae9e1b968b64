#pragma once

#include <QString>

#include <array>
#include <optional>

// The OpenAI chat models offered; the raw value is the model id sent to the API.
enum class OpenAIModel { gpt4o, gpt4oMini, o3Mini, o1Mini, o1 };

namespace OpenAIModels {

inline constexpr std::array<OpenAIModel, 5> allCases = {OpenAIModel::gpt4o, OpenAIModel::gpt4oMini,
                                                        OpenAIModel::o3Mini, OpenAIModel::o1Mini, OpenAIModel::o1};

QString rawValue(OpenAIModel model);

// The model whose raw value equals the text exactly.
std::optional<OpenAIModel> parse(const QString& text);

} // namespace OpenAIModels
