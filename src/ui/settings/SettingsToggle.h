#pragma once

#include <QAbstractButton>

// A form's on/off switch: a rounded track, filled with the accent colour while
// on, and a round knob at the end it is switched to. Checkable; `clicked(bool)`
// reports the user's changes, `setChecked` shows a value without one. Main
// thread only.
class SettingsToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsToggle(const QString& accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
