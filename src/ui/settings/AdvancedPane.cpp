/*
 * Shows the update manager's state and passes the user's clicks back to it. The manager holds the
 * settings; the pane's one piece of state of its own is the flag for a check in progress, which
 * keeps the button busy. Changes in the manager, the poll timer, the end of the busy time and
 * showing the pane all lead to refresh(), which rewrites every control from the current values, so
 * it can be called at any moment and in any order.
 */
#include "AdvancedPane.h"

#include "SettingsSection.h"
#include "SettingsStyle.h"
#include "SettingsToggle.h"

#include "platform/Updater.h"
#include "ui/components/FocusKeepingButton.h"
#include "ui/components/FocusRingOverlay.h"
#include "updates/UpdateManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

AdvancedPane::AdvancedPane(UpdateManager& updateManager, QWidget* parent)
    : QWidget(parent), m_updateManager(updateManager), m_updaterPoll(new QTimer(this)),
      m_version(SettingsStyle::plainLabel(QString(), this, false)),
      m_lastChecked(SettingsStyle::secondaryLabel(QString(), this, false)),
      m_checkButton(new FocusKeepingButton<QPushButton>(this)),
      m_automaticChecks(new SettingsToggle(QStringLiteral("Automatically check for updates"))),
      m_automaticDownloads(new SettingsToggle(QStringLiteral("Automatically download updates"))) {
    m_version->setObjectName(QStringLiteral("versionValue"));
    m_lastChecked->setObjectName(QStringLiteral("lastCheckedValue"));
    m_checkButton->setObjectName(QStringLiteral("checkForUpdatesButton"));
    FocusRingOverlay::attach(m_checkButton, SettingsStyle::buttonRadius);
    m_automaticChecks->setObjectName(QStringLiteral("automaticChecksToggle"));
    m_automaticDownloads->setObjectName(QStringLiteral("automaticDownloadsToggle"));
    for (auto* value : {m_version, m_lastChecked})
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Wide enough for the longer of the two titles plus 32 pixels, so the button keeps its width
    // when refresh() swaps them.
    const auto& metrics = m_checkButton->fontMetrics();
    m_checkButton->setMinimumWidth(qMax(metrics.horizontalAdvance(QStringLiteral("Check for Updates")),
                                        metrics.horizontalAdvance(QStringLiteral("Checking…"))) +
                                   32);

    auto* section = new SettingsSection(QStringLiteral("Updates"), this);
    section->setObjectName(QStringLiteral("updatesSection"));
    auto* rows = section->content();
    rows->addWidget(SettingsSection::row(QStringLiteral("Version"), m_version, section));
    rows->addWidget(SettingsSection::row(QStringLiteral("Last checked"), m_lastChecked, section));
    auto* button = new QHBoxLayout;
    button->addWidget(m_checkButton);
    button->addStretch(1);
    rows->addLayout(button);
    for (auto* toggle : {m_automaticChecks, m_automaticDownloads})
        rows->addWidget(SettingsSection::row(toggle->accessibleName(), toggle, section));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section);

    connect(m_checkButton, &QPushButton::clicked, this, [this] { checkForUpdates(); });
    connect(m_automaticChecks, &SettingsToggle::clicked, this,
            [this](bool on) { m_updateManager.setAutomaticallyChecksForUpdates(on); });
    connect(m_automaticDownloads, &SettingsToggle::clicked, this,
            [this](bool on) { m_updateManager.setAutomaticallyDownloadsUpdates(on); });
    // The notice tells of a change about to happen, so the refresh is scheduled rather than run
    // inside it, where the old values could still be read.
    m_changes = m_updateManager.subscribeWillChange([this] { m_refresh.schedule(); });
    // While the pane is visible, the button's enabled state trails the updater by about half a
    // second at most.
    m_updaterPoll->setInterval(500);
    connect(m_updaterPoll, &QTimer::timeout, this, [this] { refresh(); });
    refresh();
}

void AdvancedPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_updaterPoll->start();
    // No poll ran while the pane was hidden and the first tick is 500 ms away, so the values are
    // brought up to date at once.
    refresh();
}

void AdvancedPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_updaterPoll->stop();
}

void AdvancedPane::checkForUpdates() {
    // Set before the manager is called, so a refresh that the call sets off already finds the
    // button busy. The button then stays disabled until the timer below clears the flag, so clicks
    // cannot start overlapping busy times.
    m_isCheckingForUpdates = true;
    // Starts the updater's own check and notes its time, whatever comes of it.
    m_updateManager.checkForUpdatesNow();
    // Busy for the whole time even when the updater answers sooner.
    QTimer::singleShot(checkingDuration, Qt::PreciseTimer, this, [this] {
        m_isCheckingForUpdates = false;
        refresh();
    });
    refresh();
}

void AdvancedPane::refresh() {
    m_version->setText(m_updateManager.currentVersion());
    m_lastChecked->setText(m_updateManager.lastCheckedText());
    m_checkButton->setText(m_isCheckingForUpdates ? QStringLiteral("Checking…") : QStringLiteral("Check for Updates"));
    m_checkButton->setEnabled(!m_isCheckingForUpdates && m_updateManager.updaterController().canCheckForUpdates());
    const bool checks = m_updateManager.automaticallyChecksForUpdates();
    m_automaticChecks->setChecked(checks);
    m_automaticDownloads->setChecked(m_updateManager.automaticallyDownloadsUpdates());
    // The downloads switch still shows its stored value while checks are off; it is only disabled.
    m_automaticDownloads->setEnabled(checks);
}
