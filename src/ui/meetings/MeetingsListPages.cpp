/*
 * Builds five pages of which one shows at a time, and a small spinner laid over the rows.
 * chooseContent() picks the page from flags alone and touches no widget; showContent() then puts
 * it up. The overlay is a child of the list page, so being busy is visible only while the rows
 * are.
 */
#include "MeetingsListPages.h"

#include "MeetingRowsView.h"
#include "MeetingsEmptyState.h"
#include "MeetingsNoResultsState.h"

#include "ui/components/ActivitySpinner.h"
#include "ui/components/Color.h"

#include <QGridLayout>
#include <QVBoxLayout>

MeetingsListPages::MeetingsListPages(MeetingsListModel& model, std::function<void()> startNewMeeting,
                                     QWidget* parent)
    : QStackedWidget(parent), m_loadingPage(new QWidget(this)),
      m_emptyPage(new MeetingsEmptyState(std::move(startNewMeeting), this)),
      m_noResultsPage(new MeetingsNoResultsState(this)), m_blankPage(new QWidget(this)),
      m_listPage(new QWidget(this)) {
    auto* loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->addWidget(new ActivitySpinner(32, m_loadingPage), 0, Qt::AlignCenter);

    auto* listLayout = new QGridLayout(m_listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_rows = new MeetingRowsView(model, m_listPage);
    m_rows->setObjectName(QStringLiteral("meetingsList"));
    m_rows->setAccessibleName(QStringLiteral("Meetings"));
    listLayout->addWidget(m_rows, 0, 0);
    m_loadingOverlay = new QWidget(m_listPage);
    m_loadingOverlay->setObjectName(QStringLiteral("loadingOverlay"));
    m_loadingOverlay->setFixedSize(50, 50);
    m_loadingOverlay->setAttribute(Qt::WA_StyledBackground);
    auto* overlayLayout = new QVBoxLayout(m_loadingOverlay);
    overlayLayout->setContentsMargins(0, 0, 0, 0);
    overlayLayout->addWidget(new ActivitySpinner(24, m_loadingOverlay), 0, Qt::AlignCenter);
    // The same grid cell as the rows, so the overlay lies over them instead of taking space.
    listLayout->addWidget(m_loadingOverlay, 0, 0, Qt::AlignCenter);
    m_loadingOverlay->hide();

    for (QWidget* page :
         {m_loadingPage, static_cast<QWidget*>(m_emptyPage), m_listPage, m_noResultsPage, m_blankPage})
        addWidget(page);
    restyle();
}

MeetingsListPages::Content MeetingsListPages::chooseContent(bool isLoading, bool hasLoadedInitialData,
                                                            bool hasMeetings, bool hasVisibleNotes,
                                                            bool isSearchActive) {
    // A later reload doesn't match: with initial data loaded and notes visible it falls through to
    // `list`, so the rows stay up.
    if (isLoading && !hasLoadedInitialData)
        return Content::loading;
    // Before the initial load is done, having no meetings proves nothing, so `empty` waits for it.
    if (!hasMeetings && hasLoadedInitialData)
        return Content::empty;
    if (hasVisibleNotes)
        return Content::list;
    if (isSearchActive)
        return Content::noResults;
    return Content::blank;
}

void MeetingsListPages::showContent(Content content, bool storeUnreadable, bool busy) {
    m_emptyPage->setStoreUnreadable(storeUnreadable);
    // In the order of Content, whose value is the index: noResults is 3 and picks m_noResultsPage.
    // A new value needs its page at the same position.
    QWidget* pages[] = {m_loadingPage, m_emptyPage, m_listPage, m_noResultsPage, m_blankPage};
    setCurrentWidget(pages[int(content)]);
    m_loadingOverlay->setVisible(busy);
    m_loadingOverlay->raise();
}

// The colour is written into the style sheet as text, so this must run again when the appearance
// changes. The name selector keeps the background off the spinner inside.
void MeetingsListPages::restyle() {
    m_loadingOverlay->setStyleSheet(QStringLiteral("#loadingOverlay { background: %1; border-radius: 8px; }")
                                        .arg(Color::css(Color::withOpacity(Color::secondaryText(), 0.1))));
}
