#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <cstdlib>

// Reads the focus ring off pictures of a control, with and without the
// keyboard focus.
namespace FocusRingPixels {

inline int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Pixels within a small distance of the ring's colour, antialiasing allowed for.
inline int ringColoured(const QImage& image, const QColor& ring) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += distance(image.pixelColor(x, y), ring) < 30;
    return count;
}

// The focused picture differs from the unfocused one in a band all along the
// outline, one and a half pixels wide on average (a ring that only thickens an
// outline by a pixel is too faint to find), and at the middle of its left edge
// it is the ring's colour.
inline bool showsTheRing(const QImage& unfocused, const QImage& focused, const QColor& ring) {
    if (unfocused.size() != focused.size())
        return false;
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            changed += distance(unfocused.pixelColor(x, y), focused.pixelColor(x, y)) > 60;
    const int perimeter = 2 * (focused.width() + focused.height()) / focused.devicePixelRatio();
    return 2 * changed >= 3 * perimeter && distance(focused.pixelColor(1, focused.height() / 2), ring) < 40;
}

// Presses Tab from where the keyboard is in the active window until each of
// `controls` has had the focus, and names those never reached or reached
// without the ring, by object name or else by their text.
inline QStringList unreachedOrUnringed(const QList<QWidget*>& controls, const QColor& ring) {
    QHash<QWidget*, QImage> unfocused;
    for (auto* control : controls)
        unfocused.insert(control, control->grab().toImage());
    QList<QWidget*> waiting = controls;
    QStringList faults;
    const auto name = [](QWidget* control) {
        const QString text = control->property("text").toString();
        return control->objectName().isEmpty() ? text : control->objectName();
    };
    for (int presses = 0; presses < 100 && !waiting.isEmpty(); ++presses) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Tab);
        QWidget* reached = QApplication::focusWidget();
        if (waiting.removeOne(reached) && !showsTheRing(unfocused.value(reached), reached->grab().toImage(), ring))
            faults << name(reached) + QStringLiteral(" shows no ring");
    }
    for (auto* control : waiting)
        faults << name(control) + QStringLiteral(" is never reached");
    return faults;
}

// Whether a control marks that it has the keyboard: editable or
// keyboard-selectable text shows its caret, an item view draws the ring on its
// current row, and any other control draws the ring along its outline.
inline bool marksTheKeyboard(QWidget* stop, const QImage& unfocused, const QImage& focused, const QColor& ring) {
    constexpr auto caretFlags = Qt::TextEditable | Qt::TextSelectableByKeyboard;
    if (auto* line = qobject_cast<QLineEdit*>(stop))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<QPlainTextEdit*>(stop))
        return text->textInteractionFlags() & caretFlags;
    if (auto* text = qobject_cast<QTextEdit*>(stop))
        return text->textInteractionFlags() & caretFlags;
    if (qobject_cast<QAbstractItemView*>(stop))
        return ringColoured(focused, ring) > ringColoured(unfocused, ring);
    return showsTheRing(unfocused, focused, ring);
}

// Presses Tab from where the keyboard is in the active window (from the
// window itself when nothing has it) for one round of its stops, and names
// the stops that do not show they have the keyboard: a scroll area or a plain
// container, a control without the ring, a stop that is not on screen.
inline QStringList stopsWithoutRing(const QColor& ring) {
    QList<QWidget*> reached;
    QImage lastFocused;
    QStringList faults;
    const auto name = [](QWidget* stop) {
        return QStringLiteral("%1 %2").arg(QString::fromLatin1(stop->metaObject()->className()), stop->objectName());
    };
    for (int presses = 0; presses < 100; ++presses) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        // An editor where Tab types is left with Ctrl+Tab.
        if (stop && stop == focus && (qobject_cast<QPlainTextEdit*>(stop) || qobject_cast<QTextEdit*>(stop))) {
            QTest::keyClick(stop, Qt::Key_Tab, Qt::ControlModifier);
            stop = QApplication::focusWidget();
        }
        // The stop just left is judged now that it is drawn without the keyboard.
        if (!reached.isEmpty() && stop != reached.last() &&
            !marksTheKeyboard(reached.last(), reached.last()->grab().toImage(), lastFocused, ring))
            faults << name(reached.last()) + QStringLiteral(" shows no ring");
        if (!stop) {
            faults << QStringLiteral("Tab leaves the keyboard nowhere");
            break;
        }
        if (reached.contains(stop))
            break;
        if (!stop->isVisible())
            faults << name(stop) + QStringLiteral(" is not on screen");
        reached << stop;
        lastFocused = stop->grab().toImage();
    }
    return faults;
}

} // namespace FocusRingPixels
