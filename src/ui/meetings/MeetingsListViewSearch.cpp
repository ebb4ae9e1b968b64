// The toolbar search of the meetings list: the debounced search as the user
// types, the immediate search on Return, and the field kept in step with the
// query in force.
#include "MeetingsListView.h"

#include "InterimToolbarSearchField.h"
#include "store/MeetingsViewModel.h"
#include "store/SearchResult.h"

#include <QTimer>

namespace {
constexpr int searchDebounceMs = 300;
} // namespace

QString MeetingsListView::normalizedSearchQuery(const QString& text) {
    const QString query = text.trimmed();
    if (query.isEmpty())
        return {};
    for (const auto& term : SearchResult::parseSearchQuery(query)) {
        if (!term.text.trimmed().isEmpty())
            return query;
    }
    return {};
}

void MeetingsListView::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    scheduleSearch(text);
}

void MeetingsListView::scheduleSearch(const QString& text) {
    // Each pending search checks its own text when it wakes: only the one
    // still matching the field searches, so a burst of typing searches once.
    QTimer::singleShot(searchDebounceMs, this, [this, text] {
        if (text == m_searchText)
            m_viewModel.search(normalizedSearchQuery(text));
    });
}

void MeetingsListView::syncSearchText(const QString& query) {
    if (query != normalizedSearchQuery(m_searchText))
        setSearchText(query);
}

void MeetingsListView::submitSearch() {
    const QString query = normalizedSearchQuery(m_searchText);
    QTimer::singleShot(0, this, [this, query] { m_viewModel.search(query); });
}
