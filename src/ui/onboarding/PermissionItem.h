#pragma once

#include "ui/components/FocusKeepingButton.h"

#include <QAbstractButton>

#include <functional>

class ActivitySpinner;
class QGraphicsOpacityEffect;
class QWidget;
class SymbolLabel;

// One permission of the permissions step, the whole row one button: its
// symbol, title and description, then a spinner while it is being requested,
// "Granted" once it is, and "Allow" otherwise. Only an "Allow" row can be
// clicked, and a click asks for the permission. The row keeps the keyboard
// while it is requested and once granted, until the step hands it on.
class PermissionItem : public FocusKeepingButton<QAbstractButton> {
    Q_OBJECT
public:
    PermissionItem(const QString& icon, const QString& title, const QString& description,
                   std::function<void()> onRequest, QWidget* parent = nullptr);

    void setState(bool isGranted, bool isRequesting);
    bool isGranted() const { return m_isGranted; }
    bool isRequesting() const { return m_isRequesting; }
    // "Requesting", "Granted" or "Allow": what the row's trailing part shows.
    QString trailingState() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    SymbolLabel* m_symbol;
    ActivitySpinner* m_spinner;
    QWidget* m_granted;
    QWidget* m_allow;
    QGraphicsOpacityEffect* m_opacity;
    std::function<void()> m_onRequest;
    bool m_isGranted = false;
    bool m_isRequesting = false;
};
