#pragma once

#include <QObject>
#include <QPointer>

class QBoxLayout;
class QScrollArea;
class QWidget;

// Closes up the gaps between a step's parts when the window is too short for
// them (a laptop of 1280 x 720 logical pixels, as at 150 %), down to a third
// of their width, before the step scrolls; a taller window gives them back.
// The step lies in the scroll area's content, its parts in its own box layout.
//
// Main thread only.
class StepGaps : public QObject {
    Q_OBJECT
public:
    explicit StepGaps(QScrollArea& area);

    // Follows `step`'s own box layout from now on, its gaps as they are now
    // being the widest; a step without one is left as it is.
    void follow(QWidget* step);
    // The gap the step has now; -1 with no step.
    int gap() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
    // The parts the gaps lie between: the shown widgets and layouts, not the stretches.
    int gapCount() const;

    QScrollArea& m_area;
    QPointer<QWidget> m_step;
    QBoxLayout* m_layout = nullptr;
    int m_widest = 0;
};
