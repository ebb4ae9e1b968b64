#pragma once

#include <QFrame>

class QLabel;

// What a quit that waits says, across the top of the window's content,
// whichever content is up: that the program ends once the meeting's last
// words are saved, and at most when. It lies over the content rather than
// taking room from it, so the window keeps its size on a small screen for
// the few seconds left. Hidden while it has no text. Main thread only.
class QuitNotice : public QFrame {
    Q_OBJECT
public:
    explicit QuitNotice(QWidget* parent);

    // Shows `text`, or hides the notice when it is empty; placeOver() then
    // gives it the height the text needs.
    void setText(const QString& text);
    QString text() const;
    // Lies across the top of `content`, a rectangle of the parent.
    void placeOver(const QRect& content);

private:
    void restyle();

    QLabel* m_text;
};
