#pragma once

#include "SettingsPane.h"

#include <QWidget>

#include <optional>

// The notice above a pane that may not change while a recording runs: the
// message beside a lock, in the secondary colour.
class SettingsLockNotice : public QWidget {
    Q_OBJECT
public:
    explicit SettingsLockNotice(const QString& message, QWidget* parent = nullptr);

    QString message() const { return m_message; }

    // The notice of the panes that lock while recording (transcription, AI,
    // prompt); nothing for the others.
    static std::optional<QString> message(SettingsPane pane);

private:
    QString m_message;
};
