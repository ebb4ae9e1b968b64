#pragma once

#include <QStackedWidget>

#include <functional>

class MeetingRowsView;
class MeetingsEmptyState;
class MeetingsListModel;

// The meetings list's contents, one at a time: a spinner while the first load
// runs, the empty state, the rows (under a small spinner while a load or a
// search runs), the no-results state of a search, or nothing. Main thread only.
class MeetingsListPages : public QStackedWidget {
    Q_OBJECT
public:
    enum class Content { loading, empty, list, noResults, blank };

    // The rows show `model`; `startNewMeeting` is the empty state's button.
    MeetingsListPages(MeetingsListModel& model, std::function<void()> startNewMeeting,
                      QWidget* parent = nullptr);

    // The first rule that holds: first load running, nothing stored, something
    // listed, a search shown, otherwise nothing.
    static Content chooseContent(bool isLoading, bool hasLoadedInitialData, bool hasMeetings,
                                 bool hasVisibleNotes, bool isSearchActive);

    // Shows `content`; the empty state says the store can't be read while
    // `storeUnreadable`, the rows' spinner shows while `busy`.
    void showContent(Content content, bool storeUnreadable, bool busy);
    // Follows the appearance.
    void restyle();

    MeetingRowsView& rows() const { return *m_rows; }
    MeetingsEmptyState& emptyState() const { return *m_emptyPage; }

private:
    QWidget* m_loadingPage;
    MeetingsEmptyState* m_emptyPage;
    QWidget* m_noResultsPage;
    QWidget* m_blankPage;
    QWidget* m_listPage;
    MeetingRowsView* m_rows;
    QWidget* m_loadingOverlay;
};
