#pragma once

#include <QWidget>

class QLabel;

// What the list shows when a search finds nothing: the magnifying glass, "No
// results found" and two hints, the second naming the field prefixes as code.
class MeetingsNoResultsState : public QWidget {
    Q_OBJECT
public:
    explicit MeetingsNoResultsState(QWidget* parent = nullptr);

private:
    void restyle();

    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_hint;
    QLabel* m_prefixes;
};
