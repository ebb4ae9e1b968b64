/*
 * Stacks an optional lock notice above a title and a subtitle looked up from the pane's id. The
 * notice follows the recording state through a subscription kept in m_recording.
 */
#include "PlaceholderPane.h"

#include "SettingsLockNotice.h"
#include "SettingsStyle.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPane::PlaceholderPane(SettingsPane pane, Published<bool>& isRecording, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    // A pane without a lock message gets neither notice nor subscription, so m_lockNotice stays
    // null and the callback that uses it never exists.
    if (const auto message = SettingsLockNotice::message(pane)) {
        m_lockNotice = new SettingsLockNotice(*message, this);
        layout->addWidget(m_lockNotice);
        // Delivered before the value is stored: use the one handed over.
        m_recording = isRecording.subscribe([this](bool recording) { m_lockNotice->setVisible(recording); });
    }
    auto* title = SettingsStyle::plainLabel(SettingsPanes::title(pane), this);
    title->setFont(SettingsStyle::font(this, 20, QFont::Bold));
    layout->addWidget(title);
    layout->addWidget(SettingsStyle::secondaryLabel(SettingsPanes::subtitle(pane), this));
}
