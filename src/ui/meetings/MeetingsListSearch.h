#pragma once

#include "platform/SingleShotTimer.h"
#include "platform/Subscription.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <vector>

class MeetingsViewModel;

// The search behind the meetings list's toolbar field, without the field: the
// typed text, a search 300 ms after each change that still finds the text
// unchanged (so a burst of typing searches once), the immediate search on
// Return, the text kept in step with the query in force, the hits searched
// again when the stored notes change, and the excerpts of later hits asked for
// once each as they come on screen.
//
// Main thread only.
class MeetingsListSearch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds debounce{300};

    // The hits on screen that came without their excerpts, top to bottom.
    using HitsAwaitingExcerpts = std::function<QList<QUuid>()>;

    MeetingsListSearch(MeetingsViewModel& viewModel, HitsAwaitingExcerpts hitsAwaitingExcerpts,
                       SingleShotTimer::Factory timers, QObject* parent = nullptr);

    // The trimmed text when it names at least one term with text, else "".
    static QString normalizedSearchQuery(const QString& text);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    void scheduleSearch(const QString& text);
    void syncSearchText(const QString& query);
    void submitSearch();
    // Asks once for the excerpts of the hits on screen that came without them.
    void loadShownSnippets();

signals:
    void searchTextChanged(const QString& text);

private:
    bool isSearchActive() const;
    // Runs the search in force again once the stored notes have changed.
    void scheduleSearchRefresh();

    MeetingsViewModel& m_viewModel;
    HitsAwaitingExcerpts m_hitsAwaitingExcerpts;
    SingleShotTimer::Factory m_timers;
    QString m_searchText;
    bool m_searchRefreshPending = false;
    // Hits of the search in force whose excerpts were asked for.
    QSet<QUuid> m_snippetsAsked;
    std::vector<Subscription> m_subscriptions;
};
