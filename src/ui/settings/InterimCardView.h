#pragma once

#include <QWidget>

class QVBoxLayout;

// A stand-in for the shared CardView until it is available here: a rounded
// card in the card background colour with a hairline border, an optional
// shadow, and its content inside the given padding.
class InterimCardView : public QWidget {
    Q_OBJECT
public:
    explicit InterimCardView(int padding = 14, int cornerRadius = 10, bool hasShadow = false,
                             QWidget* parent = nullptr);

    // Where the card's content goes, top to bottom.
    QVBoxLayout* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_content;
    int m_cornerRadius;
    bool m_hasShadow;
};
