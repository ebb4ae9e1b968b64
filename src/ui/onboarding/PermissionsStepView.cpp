/*
 * Shows two permission rows, a line summing them up and a settings button, all redrawn by refresh
 * from the permissions manager's current answers. Refresh runs directly when a request starts or
 * ends and when the palette restyler calls back, and through m_refresh when the manager announces
 * a change. A timer that runs between showEvent and hideEvent asks the manager to check again.
 * Completions reach the step through a QPointer, so the manager may answer after the step is
 * destroyed.
 */
#include "PermissionsStepView.h"

#include "OnboardingStyle.h"
#include "PermissionItem.h"
#include "SymbolLabel.h"

#include "audio/PermissionsManager.h"
#include "platform/DesktopSettingsPanel.h"
#include "platform/MicrophoneAuthorization.h"
#include "ui/components/AppButton.h"
#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"
#include "ui/settings/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace {
constexpr int statusWidth = 460;
}

PermissionsStepView::PermissionsStepView(PermissionsManager& permissionsManager,
                                         const MicrophoneAuthorization& microphone,
                                         const DesktopSettingsPanel& soundSettings,
                                         const SingleShotTimer::Factory& timers, QWidget* parent)
    : QWidget(parent), m_permissionsManager(permissionsManager), m_microphone(microphone),
      m_soundSettings(soundSettings), m_canOpenSoundSettings(soundSettings.isAvailable()),
      m_poll(timers(this)), m_refresh(this, [this] { refresh(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->addWidget(new SymbolLabel(QStringLiteral("checkmark.shield"), 48, &Color::primaryAccent, this), 0,
                      Qt::AlignHCenter);
    layout->addWidget(OnboardingStyle::label(QStringLiteral("Required Permissions"), 22, QFont::DemiBold, this), 0,
                      Qt::AlignHCenter);
    auto* explanation = OnboardingStyle::paragraph(
        QStringLiteral("BrindleQuorum needs microphone access for your voice and system audio recording permission "
                       "for meeting audio from other apps."),
        14, &Color::secondaryText, this, 460);
    layout->addWidget(explanation, 0, Qt::AlignHCenter);
    layout->addSpacing(2);

    auto* rows = new QWidget(this);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(16, 16, 16, 16);
    rowsLayout->setSpacing(16);
    m_microphoneRow = new PermissionItem(QStringLiteral("mic"), QStringLiteral("Microphone Access"),
                                         QStringLiteral("Required to capture your voice during meetings"),
                                         [this] { requestMicrophone(); }, rows);
    m_microphoneRow->setObjectName(QStringLiteral("microphoneRow"));
    m_systemAudioRow = new PermissionItem(
        QStringLiteral("speaker.wave.2"), QStringLiteral("System Audio Recording"),
        QStringLiteral("Required to capture meeting audio from other apps without screen recording"),
        [this] { requestSystemAudio(); }, rows);
    m_systemAudioRow->setObjectName(QStringLiteral("systemAudioRow"));
    rowsLayout->addWidget(m_microphoneRow);
    rowsLayout->addWidget(m_systemAudioRow);
    layout->addWidget(rows);

    m_statusLine = new QWidget(this);
    auto* status = new QHBoxLayout(m_statusLine);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    m_statusSymbol = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 14, &Color::success, m_statusLine);
    m_statusText = OnboardingStyle::label(QString(), 13, QFont::Normal, m_statusLine);
    m_statusText->setObjectName(QStringLiteral("permissionStatus"));
    m_statusText->setWordWrap(true);
    m_statusText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The equal stretches on both sides keep the symbol and text centred together.
    status->addStretch(1);
    status->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    status->addWidget(m_statusText);
    status->addStretch(1);
    layout->addWidget(m_statusLine);

    m_openSettings = new AppButton(QStringLiteral("Open Sound Settings"), AppButton::ButtonType::outline,
                                   AppButton::ButtonSize::small, this);
    m_openSettings->setObjectName(QStringLiteral("openSettingsButton"));
    layout->addSpacing(8);
    layout->addWidget(m_openSettings, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(m_openSettings, &QPushButton::clicked, this, [this] { m_soundSettings.open(); });

    // The timer is started again after each poll, even one that did nothing. Ticks therefore go on
    // once both permissions are granted, and checks resume if one is lost while the step is on
    // screen.
    connect(m_poll, &SingleShotTimer::timeout, this, [this] {
        poll();
        m_poll->start(std::chrono::milliseconds(pollIntervalMs));
    });
    // Scheduled rather than run at once, because the manager gives notice before its new value can
    // be read. m_changes is declared after m_refresh, so it is destroyed before the object its
    // callback uses.
    m_changes = m_permissionsManager.subscribeWillChange([this] { m_refresh.schedule(); });
    PaletteRestyler::attach(this, [this] { refresh(); });
    // Sets the rows, the status line and the settings button to their real state before the step
    // is first shown.
    refresh();
}

PermissionsStepView::~PermissionsStepView() = default;

// Refreshes at once, so the user does not wait out the first interval; the polls follow from one
// interval later.
void PermissionsStepView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_permissionsManager.refreshPermissions();
    m_poll->start(std::chrono::milliseconds(pollIntervalMs));
}

// Stops further polls only. Checks already running still finish and lower m_pollChecksRunning, so
// the next show starts from a true count.
void PermissionsStepView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_poll->stop();
}

// The manager's refresh, one at a time: a sound server that does not answer
// must not gather a pile of waiting checks.
void PermissionsStepView::poll() {
    // The count stays above zero until both counted checks have answered, so a slow answer makes
    // later ticks pass without asking again.
    if (bothGranted() || m_pollChecksRunning > 0)
        return;
    // Set before the calls, since a check that answers at once lowers the count immediately;
    // setting it afterwards would leave it stuck above zero. The 2 must match the number of calls
    // below that are given done.
    m_pollChecksRunning = 2;
    const auto done = [self = QPointer<PermissionsStepView>(this)](bool) {
        if (self)
            --self->m_pollChecksRunning;
    };
    m_permissionsManager.requestMicrophonePermission(done);
    m_permissionsManager.checkSystemAudioPermission(done);
    // Given an empty callback and not counted, so this check does not hold back the next poll.
    m_permissionsManager.checkAccessibilityPermission({});
}

bool PermissionsStepView::bothGranted() const {
    return m_permissionsManager.microphonePermissionGranted() && m_permissionsManager.systemAudioPermissionGranted();
}

// The flag and the manager's method go in as member pointers, so both rows share one request
// routine and differ only in these two arguments.
void PermissionsStepView::requestMicrophone() {
    request(&PermissionsStepView::m_isRequestingMic, &PermissionsManager::requestMicrophonePermission);
}

void PermissionsStepView::requestSystemAudio() {
    request(&PermissionsStepView::m_isRequestingSystemAudio, &PermissionsManager::requestSystemAudioPermission);
}

// A completion that comes after the step is gone has nothing left to clear.
void PermissionsStepView::request(bool PermissionsStepView::*isRequesting,
                                  void (PermissionsManager::*ask)(std::function<void(bool)>)) {
    // Raised before the manager is asked, so that an immediate answer clears the flag last. The
    // refresh that follows disables the row and shows its spinner, which keeps a second click from
    // starting another request.
    this->*isRequesting = true;
    refresh();
    (m_permissionsManager.*ask)([self = QPointer<PermissionsStepView>(this), isRequesting](bool) {
        if (!self)
            return;
        // The answer's own value is ignored; refresh reads the outcome from the manager, which
        // stays the one source of what is granted.
        self->*isRequesting = false;
        self->refresh();
    });
}

// Gathers a fresh snapshot on each call. Whether the microphone is unavailable comes from
// m_microphone, while the other answers come from the manager and the step's own flags.
PermissionStatusLine::Facts PermissionsStepView::facts() const {
    const auto microphoneStatus = m_microphone.authorizationStatus();
    PermissionStatusLine::Facts facts;
    facts.microphoneGranted = m_permissionsManager.microphonePermissionGranted();
    facts.systemAudioGranted = m_permissionsManager.systemAudioPermissionGranted();
    facts.requestingMicrophone = m_isRequestingMic;
    facts.requestingSystemAudio = m_isRequestingSystemAudio;
    // Denied and restricted count alike; any other status leaves the microphone merely not
    // granted.
    facts.microphoneUnavailable = microphoneStatus == MicrophoneAuthorization::Status::denied ||
                                  microphoneStatus == MicrophoneAuthorization::Status::restricted;
    facts.systemAudioUnavailable = m_permissionsManager.isSystemAudioPermissionDenied();
    return facts;
}

PermissionStatusLine::Kind PermissionsStepView::statusKind() const {
    return PermissionStatusLine::kind(facts());
}

QString PermissionsStepView::statusText() const {
    // One snapshot serves both calls, so the sentence fits the kind it was chosen for.
    const auto current = facts();
    return PermissionStatusLine::text(PermissionStatusLine::kind(current), current, m_canOpenSoundSettings);
}

bool PermissionsStepView::showsOpenSettings() const {
    // isHidden reports the button's own setting, whereas isVisible would also be false while the
    // step itself is not on screen.
    return !m_openSettings->isHidden();
}

void PermissionsStepView::refresh() {
    using Kind = PermissionStatusLine::Kind;
    // The rows are updated first because handKeyboardOn, at the end, reads the granted state from
    // them.
    m_microphoneRow->setState(m_permissionsManager.microphonePermissionGranted(), m_isRequestingMic);
    m_systemAudioRow->setState(m_permissionsManager.systemAudioPermissionGranted(), m_isRequestingSystemAudio);

    const Kind kind = statusKind();
    m_statusLine->setVisible(kind != Kind::none);
    const QString text = statusText();
    m_statusText->setText(text);
    // A wrapping label asks for little width; give it its text's, up to the column's.
    m_statusText->setFixedWidth(qMin(m_statusText->fontMetrics().horizontalAdvance(text) + 2, statusWidth));
    // The tick goes with full success only; the other kinds show their text alone.
    m_statusSymbol->setVisible(kind == Kind::allGranted);
    SettingsStyle::setTextColor(m_statusText, kind == Kind::allGranted   ? Color::success()
                                              : kind == Kind::requesting ? Color::secondaryText()
                                                                         : Color::warning());
    // Depends on the grants and not on the kind, so the button is offered even when there is no
    // status line, as before the first request.
    m_openSettings->setVisible(!bothGranted() && m_canOpenSoundSettings);
    handKeyboardOn();
}

// Does nothing unless a row holds the keyboard, so a grant made with the mouse does not pull focus
// from elsewhere.
void PermissionsStepView::handKeyboardOn() {
    // Tries each row as the holder, paired with the one to hand over to. If the microphone row has
    // focus and is granted while system audio is not, focus goes to the system audio row; if both
    // are granted, keyboardDone is emitted instead.
    for (auto [row, other] : {std::pair{m_microphoneRow, m_systemAudioRow}, std::pair{m_systemAudioRow, m_microphoneRow}}) {
        if (!row->hasFocus() || !row->isGranted())
            continue;
        if (other->isGranted())
            emit keyboardDone();
        else
            other->setFocus(Qt::TabFocusReason);
        return;
    }
}
