#pragma once

#include "ui/components/AppButton.h"
#include "ui/components/FocusKeepingButton.h"

class ActivitySpinner;

// The AI step's check button: a primary button whose label has a fixed width
// (wider only for a title that would not fit) and turns into a spinner while
// the check runs. A busy or disabled button cannot be clicked and is drawn
// disabled; pressed from the keyboard, it keeps the keyboard while it works.
class CheckButton : public FocusKeepingButton<AppButton> {
    Q_OBJECT
public:
    CheckButton(int labelWidth, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setAvailable(bool available);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    ActivitySpinner* m_spinner;
    int m_labelWidth;
    QString m_title;
    bool m_busy = false;
    bool m_available = true;
};
