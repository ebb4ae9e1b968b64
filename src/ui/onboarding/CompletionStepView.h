#pragma once

#include <QWidget>

// The last step: setup is done, and what a meeting looks like from here. It
// has no action of its own; the container's "Get Started" finishes.
class CompletionStepView : public QWidget {
    Q_OBJECT
public:
    explicit CompletionStepView(QWidget* parent = nullptr);
};
