#pragma once

#include <QString>

#include <array>
#include <optional>

// The AI provider that writes notes and titles, stored and shown by its raw value.
enum class APIProvider { openAI, openRouter, appleIntelligence, lmStudio, ollama };

namespace APIProviders {

// Every provider in picker order.
inline constexpr std::array<APIProvider, 5> allCases = {APIProvider::openAI, APIProvider::openRouter,
                                                        APIProvider::appleIntelligence, APIProvider::lmStudio,
                                                        APIProvider::ollama};

QString rawValue(APIProvider provider);

// The provider whose raw value equals the text exactly (case and spaces count).
std::optional<APIProvider> parse(const QString& text);

} // namespace APIProviders
