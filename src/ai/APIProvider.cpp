/*
 * Turns a provider into its stored text and back, both ways through the name in its traits.
 */
#include "APIProvider.h"

#include "ProviderTraits.h"
#include "RawValue.h"

namespace APIProviders {

QString rawValue(APIProvider provider) {
    return QString::fromLatin1(ProviderTraits::of(provider).name);
}

std::optional<APIProvider> parse(const QString& text) {
    return parseRawValue(allCases, &rawValue, text);
}

} // namespace APIProviders
