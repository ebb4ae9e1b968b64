// The toolbar search of the meetings list: the debounced search as the user
// types, the immediate search on Return, the field kept in step with the
// query in force, and the excerpts of later hits asked for as they show.
#include "MeetingsListView.h"

#include "MeetingRowsView.h"
#include "MeetingsListModel.h"
#include "store/MeetingsViewModel.h"
#include "store/SearchResult.h"
#include "ui/components/ToolbarSearchField.h"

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
    m_searchField->updateText(text);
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

void MeetingsListView::loadShownSnippets() {
    // While a search runs, the rows are still the previous query's.
    if (!isSearchActive() || m_viewModel.isSearching.value() || !m_rows->isVisible())
        return;
    QList<QUuid> wanted;
    for (const auto& id : m_rows->rowsOnScreen(MeetingsListModel::SnippetsPendingRole)) {
        if (!m_snippetsAsked.contains(id)) {
            m_snippetsAsked.insert(id);
            wanted.append(id);
        }
    }
    if (!wanted.isEmpty())
        m_viewModel.loadSnippets(wanted);
}

void MeetingsListView::submitSearch() {
    const QString query = normalizedSearchQuery(m_searchText);
    QTimer::singleShot(0, this, [this, query] { m_viewModel.search(query); });
}
