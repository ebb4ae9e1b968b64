#pragma once

#include "ui/components/Announcer.h"

#include <QAccessible>
#include <QStringList>
#include <QWidget>

// What a screen reader has been told in `window` (the last few messages are
// kept, Announcer::keptMessages), oldest first: the text of each of the
// window's notifications. Each says it starts showing as it is made, which
// Qt's AT-SPI bridge passes on and a screen reader reads out (tst_ScreenReaderRun
// hears it so); in a process without a screen reader Qt passes on no events.
inline QStringList toldMessages(const QWidget& window) {
    QStringList told;
    for (Announcer* child : window.findChildren<Announcer*>(Qt::FindDirectChildrenOnly)) {
        QAccessibleInterface* message = QAccessible::queryAccessibleInterface(child);
        if (message && message->role() == QAccessible::Notification)
            told.append(message->text(QAccessible::Name));
    }
    return told;
}
