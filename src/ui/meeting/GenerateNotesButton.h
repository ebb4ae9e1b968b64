#pragma once

#include <QAbstractButton>

class StatusIndicator;

// The floating bar's Generate notes capsule: a spinner while the meeting is
// busy, else the wand (orange while generation is locked, accent when it is
// available), then the title. Locked, the capsule is tinted orange, outlined
// and disabled; available, it is tinted white. Its help is its tooltip and
// accessible description, its title its accessible name.
//
// Main thread only.
class GenerateNotesButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit GenerateNotesButton(QWidget* parent = nullptr);

    void setLook(const QString& title, const QString& help, bool busy, bool available);
    QString help() const { return toolTip(); }
    bool isBusy() const { return m_busy; }
    bool isAvailable() const { return m_available; }
    // The wand's colour, while it shows.
    QColor wandColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatusIndicator* m_spinner;
    bool m_busy = false;
    bool m_available = false;
};
