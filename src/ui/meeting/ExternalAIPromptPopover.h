#pragma once

#include "ExternalAIPromptButton.h"

#include <QFrame>

// The Ask AI popover: a header and one row per destination (a neutral
// monogram, the name, an arrow). Closes when the user clicks elsewhere;
// deletes itself when closed.
class ExternalAIPromptPopover : public QFrame {
    Q_OBJECT
public:
    explicit ExternalAIPromptPopover(QWidget* parent = nullptr);

    // Opens under `anchor`, right edges aligned, kept on the anchor's screen.
    void showBelow(const QWidget& anchor);

signals:
    void destinationChosen(ExternalAIPromptButton::Destination destination);
};
