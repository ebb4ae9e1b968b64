/*
 * Breaks a title into lines for a given width and paints them from the top down. The height for a
 * width and the painting both take their lines from linesFor, so the room asked for matches what
 * is drawn.
 */
#include "TitleText.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

TitleText::TitleText(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TitleText::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    // Another text may need another number of lines, so the layout has to ask for the height
    // again; a repaint alone would keep the old one.
    updateGeometry();
    update();
}

QStringList TitleText::linesFor(int width) const {
    // A title is one line of text; a line break typed into it counts as a space.
    QString flat = m_text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar::LineSeparator, QLatin1Char(' '));
    if (flat.isEmpty() || width <= 0)
        return {};
    QTextLayout layout(flat, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines at 2, the second line takes everything from its start on, not just what
        // the layout would fit there; elidedText leaves a remainder that fits uncut.
        if (lines.size() == maxLines - 1) {
            // The last line takes the rest, cut to the width.
            lines.append(fontMetrics().elidedText(flat.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
            break;
        }
        // A line wrapped at a space still ends in that space; trimming drops it.
        lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QSize TitleText::sizeHint() const {
    // Room for a usual title on one line; a longer one wraps into the width given.
    const int width = std::min(fontMetrics().horizontalAdvance(m_text), fontMetrics().averageCharWidth() * 40);
    return QSize(width, heightForWidth(width));
}

QSize TitleText::minimumSizeHint() const {
    return QSize(fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing());
}

int TitleText::heightForWidth(int width) const {
    // An empty title or a width of zero has no lines, yet keeps the height of one.
    return fontMetrics().lineSpacing() * std::max<qsizetype>(1, linesFor(width).size());
}

void TitleText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int spacing = fontMetrics().lineSpacing();
    int y = 0;
    for (const QString& line : linesFor(width())) {
        painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += spacing;
    }
}

void TitleText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}
