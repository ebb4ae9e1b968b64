#pragma once

#include <QStringList>
#include <QWidget>

// A title of any length in the width it is given: plain text wrapped at word
// boundaries (inside a word when one does not fit), at most `maxLines` lines,
// the last one cut off with an ellipsis. It never asks for the width of its
// text, so a long title cannot widen the screen it is on. Main thread only.
class TitleText : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxLines = 2;

    explicit TitleText(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // The lines as drawn at the present width.
    QStringList shownLines() const { return linesFor(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList linesFor(int width) const;

    QString m_text;
};
