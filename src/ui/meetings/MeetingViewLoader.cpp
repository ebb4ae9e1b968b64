#include "MeetingViewLoader.h"

#include "MeetingsStyle.h"
#include "store/DatabaseManager.h"
#include "ui/components/ActivitySpinner.h"
#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"
#include "ui/meeting/MeetingView.h"
#include "ui/meeting/UnwrittenMeeting.h"

#include <QLabel>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

MeetingViewLoader::MeetingViewLoader(const QUuid& meetingId, MeetingsViewModel& viewModel,
                                     NavigationState& navigationState, DatabaseManager& databaseManager,
                                     MeetingScreenServices meetingScreen, QWidget* parent)
    : QWidget(parent), m_meetingId(meetingId), m_viewModel(viewModel), m_navigationState(navigationState),
      m_databaseManager(databaseManager), m_meetingScreen(std::move(meetingScreen)), m_pages(new QStackedLayout(this)),
      m_spinnerPage(new QWidget(this)),
      m_notFound(new QLabel(QStringLiteral("Meeting not found"), this)) {
    auto* spinnerLayout = new QVBoxLayout(m_spinnerPage);
    spinnerLayout->addWidget(new ActivitySpinner(32, m_spinnerPage), 0, Qt::AlignCenter);
    m_notFound->setAlignment(Qt::AlignCenter);
    m_notFound->setFont(MeetingsStyle::font(22, QFont::DemiBold));
    const auto colourNotFound = [this] {
        QPalette palette = m_notFound->palette();
        palette.setColor(QPalette::WindowText, Color::secondaryText());
        m_notFound->setPalette(palette);
    };
    colourNotFound();
    PaletteRestyler::attach(this, colourNotFound);
    m_pages->addWidget(m_spinnerPage);
    m_pages->addWidget(m_notFound);
    display();
}

void MeetingViewLoader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        loadMeeting();
}

void MeetingViewLoader::loadMeeting() {
    // A new meeting records before its row is written: it shows at once.
    if (!m_loadedMeeting)
        m_loadedMeeting = UnwrittenMeeting::of(m_meetingScreen.session, m_meetingId);
    m_isLoading = true;
    display();
    // An answer that arrives after the loader has gone is dropped with it.
    m_databaseManager.getNote(m_meetingId, this, [this](Result<std::optional<Note>> found) {
        // Nothing found, or a failed read, keeps what is shown; the error has no screen of its own.
        if (found && found.value())
            m_loadedMeeting = *found.value();
        m_isLoading = false;
        display();
    });
}

void MeetingViewLoader::display() {
    if (m_loadedMeeting) {
        // The meeting screen keeps its own state once made; a later read only
        // refreshes the loader's copy.
        if (!m_meetingView) {
            m_meetingView = new MeetingView(*m_loadedMeeting, m_viewModel, m_navigationState, this, m_meetingScreen);
            m_pages->addWidget(m_meetingView);
        }
        m_pages->setCurrentWidget(m_meetingView);
    } else {
        m_pages->setCurrentWidget(m_isLoading ? m_spinnerPage : static_cast<QWidget*>(m_notFound));
    }
}
