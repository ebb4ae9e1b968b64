#pragma once

#include <QWidget>

class QVBoxLayout;

// The shared card: its content inset by `padding` on a rounded rectangle in
// the card colour, with a soft shadow below it (radius 5, 2 points down) when
// asked. The shadow is drawn inside the widget, so a card with a shadow keeps
// a margin around its rectangle for it. Main thread only.
class CardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int shadowRadius = 5;
    static constexpr int shadowOffset = 2;

    explicit CardView(QWidget* content = nullptr, int padding = 14, int cornerRadius = 12, bool hasShadow = true,
                      QWidget* parent = nullptr);

    // Takes the content over; a previous content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    int padding() const { return m_padding; }
    int cornerRadius() const { return m_cornerRadius; }
    bool hasShadow() const { return m_hasShadow; }
    // Where the card's rectangle lies within the widget.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMargins shadowMargins() const;

    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    int m_padding;
    int m_cornerRadius;
    bool m_hasShadow;
};
