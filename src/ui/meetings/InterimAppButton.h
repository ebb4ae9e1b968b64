#pragma once

#include <QPushButton>

// Stands in for the shared AppButton until it lands: the application's button
// look by type and size. The disabled look follows the button's own isDisabled,
// which also disables it. It is never a dialog's default button, so Return in a
// dialog does not press it.
class InterimAppButton : public QPushButton {
    Q_OBJECT
public:
    enum class ButtonType { primary, secondary, destructive, outline, ghost };
    enum class ButtonSize { small, medium, large };

    InterimAppButton(const QString& text, ButtonType type, ButtonSize size, bool isFullWidth = false,
                     QWidget* parent = nullptr);

    void setDisabledLook(bool isDisabled);

private:
    void restyle();

    ButtonType m_type;
    ButtonSize m_size;
    bool m_isDisabled = false;
};
