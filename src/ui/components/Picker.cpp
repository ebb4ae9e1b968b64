#include "Picker.h"

#include "FocusRingOverlay.h"

namespace {
// The corner of the style's button frame, which the ring follows.
constexpr qreal pickerCornerRadius = 4;
} // namespace

Picker::Picker(QWidget* parent) : QComboBox(parent) {
    FocusRingOverlay::attach(this, pickerCornerRadius);
}
