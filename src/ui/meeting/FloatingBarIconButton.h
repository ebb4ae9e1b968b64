#pragma once

#include <QAbstractButton>
#include <QColor>

// A round icon button of the running meeting's floating bar: a symbol in one
// colour on a faint disc, 30 x 30. Its label is both its tooltip and its
// accessible name. Disabled, it ignores clicks and draws its symbol faded.
//
// Main thread only.
class FloatingBarIconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FloatingBarIconButton(QWidget* parent = nullptr);

    void setLook(const QString& accessibilityLabel, const QString& symbol, const QColor& color,
                 bool disabled);
    QString accessibilityLabel() const { return m_label; }
    QString symbol() const { return m_symbol; }
    QColor symbolColor() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_symbol;
    QColor m_color;
};
