#pragma once

#include <QString>

// One entry of a provider's model list: the id sent as "model" and the name a picker shows.
struct SummaryModelOption {
    QString id;
    QString displayName;

    friend bool operator==(const SummaryModelOption&, const SummaryModelOption&) = default;
};
