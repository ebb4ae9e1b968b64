#pragma once

#include <QObject>

class NotificationCenter;

// Ctrl+Left and Ctrl+Right anywhere in the application, while installed: they
// post "GoBackCommand" and "GoForwardCommand" and are consumed. They are left
// alone with any other modifier held (Shift, Alt, Meta) and while a text field,
// line edit, spin box or text editor has the focus, where they move the cursor.
//
// Main thread only; installs itself on the application while it lives.
class NavigationKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit NavigationKeyFilter(NotificationCenter& commandBus, QObject* parent = nullptr);
    ~NavigationKeyFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NotificationCenter& m_commandBus;
};
