#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

// The card that says the meeting's notes are being prepared: a pulsing
// sparkles badge, a headline and a progress line whose trailing dots cycle
// (none to three, one step every 0.4 s) for as long as the card is shown.
//
// Main thread only.
class AIGenerationStatusView : public QWidget {
    Q_OBJECT
public:
    AIGenerationStatusView(const QString& title, const QString& progress, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& progress);
    QString title() const { return m_title; }
    QString progress() const { return m_progress; }
    int dotCount() const { return m_dotCount; }

    // The progress text without its own "..." and "…", then `dotCount` dots.
    static QString progressDisplayText(const QString& progress, int dotCount);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();

    QString m_title;
    QString m_progress;
    int m_dotCount = 0;
    // The badge's pulse, 0 to 1 and back.
    double m_pulse = 0;
    int m_pulseStep = 0;
    QTimer m_timer;
    QTimer m_pulseTimer;
};
