#pragma once

#include "ExternalAIPromptButton.h"

#include <QAbstractButton>

// One destination of the Ask AI popover: a neutral monogram of the site's
// name (no third-party logos), the name, and an arrow, on a rounded ground.
class ExternalAIPromptRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit ExternalAIPromptRow(ExternalAIPromptButton::Destination destination, QWidget* parent = nullptr);

    ExternalAIPromptButton::Destination destination() const { return m_destination; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExternalAIPromptButton::Destination m_destination;
};
