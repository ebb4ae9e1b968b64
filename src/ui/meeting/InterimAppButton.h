#pragma once

#include <QAbstractButton>

// The shared button style in its primary, small form: white text and symbol
// on the accent colour, rounded. Its look never follows the enabled state: a
// disabled button looks the same and ignores clicks. Stands in for the shared
// AppButton until it lands.
class InterimAppButton : public QAbstractButton {
    Q_OBJECT
public:
    InterimAppButton(const QString& text, const QString& symbol, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};
