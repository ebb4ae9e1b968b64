#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

// The case of a closed set whose raw value equals the text exactly.
template <class Enum, std::size_t N>
std::optional<Enum> parseRawValue(const std::array<Enum, N>& allCases, QString (*rawValue)(Enum),
                                  const QString& text) {
    for (const auto value : allCases) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}
