#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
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

// Presses Tab from where the keyboard is in the active window for one round
// of its stops, and names the stops that are no control a user acts on (a
// scroll area or a plain container, which never show the ring).
inline QStringList bareStops() {
    QList<QWidget*> reached;
    QStringList bare;
    for (int presses = 0; presses < 100; ++presses) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        if (!stop || reached.contains(stop))
            break;
        reached << stop;
        const bool control = qobject_cast<QAbstractButton*>(stop) || qobject_cast<QComboBox*>(stop) ||
                             qobject_cast<QLineEdit*>(stop) || qobject_cast<QPlainTextEdit*>(stop) ||
                             qobject_cast<QTextEdit*>(stop) || qobject_cast<QAbstractItemView*>(stop) ||
                             qobject_cast<QAbstractSpinBox*>(stop) || qobject_cast<QAbstractSlider*>(stop);
        if (!control)
            bare << QStringLiteral("%1 %2").arg(QString::fromLatin1(stop->metaObject()->className()), stop->objectName());
    }
    return bare;
}

} // namespace FocusRingPixels
