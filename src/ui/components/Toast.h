#pragma once

#include <QMargins>
#include <QWidget>

#include <chrono>

class QLabel;
class QPropertyAnimation;
class QTimer;

// A short message over the bottom edge of its parent: a white symbol and
// white plain text on a rounded panel (radius 8) in the error colour at 90 %.
// It slides in, hides itself after `displayDuration`, and is dismissed at once
// by a click or a drag. Each present() shows the message again, even when the
// same text is already up. Main thread only.
class Toast : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds displayDuration{3000};

    // `outerMargins` keeps the panel away from the parent's edges (left, right
    // and bottom are used; the panel is centred between left and right).
    Toast(QMargins outerMargins, QWidget* parent);

    void present(const QString& message);
    void dismiss();
    QString message() const;
    bool isPresented() const { return m_presented; }

signals:
    void presentedChanged(bool presented);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint restingPosition() const;
    QPoint hiddenPosition() const;
    void place();
    void restyle();

    QMargins m_outerMargins;
    QLabel* m_icon;
    QLabel* m_text;
    QTimer* m_hideTimer;
    QPropertyAnimation* m_slide;
    QPoint m_pressPosition;
    bool m_presented = false;
};
