#pragma once

#include <QColor>
#include <QLabel>

#include <functional>

// A symbol drawn at a fixed size in a colour that follows the appearance,
// enabled or not.
class SymbolLabel : public QLabel {
    Q_OBJECT
public:
    using ColorSource = std::function<QColor()>;

    SymbolLabel(const QString& symbol, int size, ColorSource color, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, ColorSource color);
    QString symbol() const { return m_symbol; }
    // The colour it is drawn in now.
    QColor color() const { return m_color(); }

protected:
    // Drawn as it is, also when disabled: a settled row keeps its colours.
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    QString m_symbol;
    int m_size;
    ColorSource m_color;
};
