#pragma once

#include <QComboBox>

// The shared pop-up picker: a combo box that Tab reaches and that wears the
// focus ring while it has the keyboard, in light and dark (the style's own
// focus line is too faint to find). Space opens its list; a click opens it
// too and leaves the focus where the user was typing. Main thread only.
class Picker : public QComboBox {
    Q_OBJECT
public:
    explicit Picker(QWidget* parent = nullptr);
};
