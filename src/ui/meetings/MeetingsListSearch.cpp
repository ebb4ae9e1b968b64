#include "MeetingsListSearch.h"

#include "store/MeetingsViewModel.h"
#include "store/SearchResult.h"

#include <QTimer>

MeetingsListSearch::MeetingsListSearch(MeetingsViewModel& viewModel, HitsAwaitingExcerpts hitsAwaitingExcerpts,
                                       SingleShotTimer::Factory timers, QObject* parent)
    : QObject(parent), m_viewModel(viewModel), m_hitsAwaitingExcerpts(std::move(hitsAwaitingExcerpts)),
      m_timers(std::move(timers)) {
    m_subscriptions.push_back(m_viewModel.meetings.subscribe([this](const QList<Note>&) {
        // Hits are copies of the notes as they were when the search ran: a note
        // deleted, renamed or saved since would still be listed as it was.
        if (isSearchActive())
            scheduleSearchRefresh();
    }));
    m_subscriptions.push_back(m_viewModel.isSearching.subscribe([this](bool searching) {
        // A new search lists its hits afresh, excerpts still to be made included.
        if (searching)
            m_snippetsAsked.clear();
    }));
    m_subscriptions.push_back(
        m_viewModel.searchQuery.subscribe([this](const QString& query) { syncSearchText(query); }));
}

QString MeetingsListSearch::normalizedSearchQuery(const QString& text) {
    const QString query = text.trimmed();
    if (query.isEmpty())
        return {};
    for (const auto& term : SearchResult::parseSearchQuery(query)) {
        if (!term.text.trimmed().isEmpty())
            return query;
    }
    return {};
}

bool MeetingsListSearch::isSearchActive() const {
    return !m_viewModel.searchQuery.value().isEmpty();
}

void MeetingsListSearch::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged(text);
    scheduleSearch(text);
}

void MeetingsListSearch::scheduleSearch(const QString& text) {
    // Each pending search checks its own text when it wakes: only the one
    // still matching the field searches, so a burst of typing searches once.
    SingleShotTimer* timer = m_timers(this);
    connect(timer, &SingleShotTimer::timeout, this, [this, timer, text] {
        timer->deleteLater();
        if (text == m_searchText)
            m_viewModel.search(normalizedSearchQuery(text));
    });
    timer->start(debounce);
}

void MeetingsListSearch::syncSearchText(const QString& query) {
    if (query != normalizedSearchQuery(m_searchText))
        setSearchText(query);
}

void MeetingsListSearch::submitSearch() {
    const QString query = normalizedSearchQuery(m_searchText);
    QTimer::singleShot(0, this, [this, query] { m_viewModel.search(query); });
}

void MeetingsListSearch::scheduleSearchRefresh() {
    if (m_searchRefreshPending)
        return;
    m_searchRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_searchRefreshPending = false;
        if (isSearchActive())
            m_viewModel.search(m_viewModel.searchQuery.value());
    });
}

void MeetingsListSearch::loadShownSnippets() {
    // While a search runs, the rows are still the previous query's.
    if (!isSearchActive() || m_viewModel.isSearching.value())
        return;
    QList<QUuid> wanted;
    for (const auto& id : m_hitsAwaitingExcerpts()) {
        if (!m_snippetsAsked.contains(id)) {
            m_snippetsAsked.insert(id);
            wanted.append(id);
        }
    }
    if (!wanted.isEmpty())
        m_viewModel.loadSnippets(wanted);
}
