/*
 * Builds the card with a lock symbol beside the notice text, and decides which panes have such a
 * text at all. A caller asks the static message() first and needs a notice only when it returns
 * one.
 */
#include "SettingsLockNotice.h"

#include "SettingsStyle.h"

#include "ui/components/CardView.h"
#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingsLockNotice::SettingsLockNotice(const QString& message, QWidget* parent)
    : QWidget(parent), m_message(message) {
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* lock = new QLabel(body);
    lock->setFixedSize(16, 16);
    // The pixmap has its colour painted in, so it must be drawn again when the palette changes.
    // The same lambda serves the first drawing and the restyler.
    const auto paintLock = [lock] {
        lock->setPixmap(SettingsStyle::symbol(QStringLiteral("lock.fill"), 16, Color::secondaryText(), lock));
    };
    paintLock();
    PaletteRestyler::attach(lock, paintLock);
    row->addWidget(lock);
    row->addWidget(SettingsStyle::secondaryLabel(message, body), 1);
    auto* card = new CardView(body, 12, 10, false, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
}

std::optional<QString> SettingsLockNotice::message(SettingsPane pane) {
    switch (pane) {
    case SettingsPane::transcription:
        return QStringLiteral("Stop the current recording to change transcription settings.");
    case SettingsPane::ai:
        return QStringLiteral("Stop the current recording to change AI provider settings.");
    case SettingsPane::prompt:
        return QStringLiteral("Stop the current recording to change the summary prompt.");
    // The panes that never lock are listed instead of using a default, so a compiler with switch
    // warnings points here when a pane is added.
    case SettingsPane::general:
    case SettingsPane::recording:
    case SettingsPane::advanced:
        break;
    }
    return std::nullopt;
}
