#pragma once

#include "ui/components/Toast.h"

#include <chrono>

class QLabel;
class QTimer;

// The shared toast in the look of good news: a white check mark and text on
// green at 80 % with a corner radius of 10, hidden after 2 s. It slides, and
// is dismissed by a click or a drag, as every toast is.
class SuccessToast : public Toast {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds displayDuration{2000};

    SuccessToast(QMargins outerMargins, QWidget* parent);

    void present(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showCheckMark();

    // The toast's own symbol, which it draws as a warning.
    QLabel* m_symbol = nullptr;
    QTimer* m_hideTimer;
};
