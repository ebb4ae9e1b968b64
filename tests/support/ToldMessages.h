#pragma once

#include <QAccessible>
#include <QStringList>
#include <QWidget>

// What a screen reader has been told in `window` (the last few messages are
// kept, Announcer::keptMessages), oldest first: the text of each
// notification of the window that shows. Its showing is what Qt's AT-SPI
// bridge passes on and a screen reader reads out (tst_ScreenReaderRun hears
// it so); in a process without a screen reader Qt sends no events at all.
inline QStringList toldMessages(const QWidget& window) {
    QStringList told;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QAccessibleInterface* message = QAccessible::queryAccessibleInterface(child);
        if (message && message->role() == QAccessible::Notification && !message->state().invisible)
            told.append(message->text(QAccessible::Name));
    }
    return told;
}
