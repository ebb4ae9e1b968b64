#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

// The onboarding's header: Back on the left (absent on the first step), the
// counter "Setup <n> of 4" with a progress bar in the middle, and on the right
// an empty slot as wide as Back's, which keeps the counter centred.
class OnboardingHeader : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingHeader(QWidget* parent = nullptr);

    // `number` counts from 1.
    void setStep(int number, int count, bool showsBack);

    QToolButton* backButton() const { return m_back; }
    QString counterText() const;
    // The bar's value as a fraction of the whole.
    double progress() const;

signals:
    void backRequested();

private:
    void restyle();

    QToolButton* m_back;
    QLabel* m_counter;
    QProgressBar* m_progress;
};
