#pragma once

#include <QtGlobal>

#include <limits>
#include <memory>

class CancelFlag;

// How much of a search to do at once.
struct SearchScope {
    // Only the first this many rows get their excerpts now; later ones are
    // marked snippetsPending.
    qsizetype snippetRows = std::numeric_limits<qsizetype>::max();
    // Once raised, the search stops and reports SQLITE_INTERRUPT.
    std::shared_ptr<const CancelFlag> cancel;
};
