#pragma once

#include "SettingsPane.h"

#include <QAbstractButton>

class QLabel;
class QVariantAnimation;

// One pane in the settings sidebar: its symbol, title and subtitle on a rounded
// background that shows selection and, fading in and out, the pointer's hover.
// Checked means selected.
class SettingsPaneSidebarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsPaneSidebarButton(SettingsPane pane, QWidget* parent = nullptr);

    SettingsPane pane() const { return m_pane; }
    bool isHovered() const { return m_isHovered; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void setHovered(bool hovered);
    void restyle();

    SettingsPane m_pane;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_subtitle;
    QVariantAnimation* m_hoverFade;
    bool m_isHovered = false;
    bool m_keyboardFocus = false;
    qreal m_hoverLevel = 0;
};
