#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

// Stands in for the shared toast until it lands: a message on the error
// colour at the bottom centre of its parent, hidden after 3 s or on a click.
// The message is shown as plain text.
class InterimToast : public QWidget {
    Q_OBJECT
public:
    explicit InterimToast(QWidget* parent);

    void show(const QString& message);
    QString message() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* m_text;
    QTimer m_hideTimer;
};
