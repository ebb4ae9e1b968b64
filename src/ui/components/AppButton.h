#pragma once

#include <QPushButton>

class QVariantAnimation;

// The shared button look: a label on a rounded rectangle (radius 8) whose
// colours follow the type and whose font and padding follow the size. A
// pressed button is drawn at 80 % opacity and 98 % scale, eased over 0.1 s.
//
// `isDisabled` only changes the drawing (grey fill, secondary text, no
// border); it neither blocks clicks nor follows the widget's enabled state.
// Tab gives it the keyboard focus, shown by the focus ring, and Space or
// Return clicks it. Main thread only.
class AppButton : public QPushButton {
    Q_OBJECT
public:
    enum class ButtonType { primary, secondary, destructive, outline, ghost };
    enum class ButtonSize { small, medium, large };

    struct Colors {
        QColor fill;
        QColor text;
        QColor border;
        int borderWidth = 0;
    };

    explicit AppButton(const QString& text, ButtonType type = ButtonType::primary,
                       ButtonSize size = ButtonSize::medium, QWidget* parent = nullptr);

    ButtonType type() const { return m_type; }
    ButtonSize size() const { return m_size; }
    bool isFullWidth() const { return m_isFullWidth; }
    bool isDisabled() const { return m_isDisabled; }
    void setType(ButtonType type);
    void setSize(ButtonSize size);
    void setFullWidth(bool fullWidth);
    void setDisabledLook(bool disabled);

    // What the current type and disabled look draw with.
    Colors colors() const;
    // The current press emphasis, from 0 (released) to 1 (pressed).
    double pressProgress() const { return m_pressProgress; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QFont fontFor(ButtonSize size);
    // Vertical and horizontal padding of a size.
    static QSize paddingFor(ButtonSize size);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    void animatePress(bool pressed);

    ButtonType m_type;
    ButtonSize m_size;
    bool m_isFullWidth = false;
    bool m_isDisabled = false;
    double m_pressProgress = 0.0;
    QVariantAnimation* m_pressAnimation;
};
