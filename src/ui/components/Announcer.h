#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Tells a screen reader a message the moment it appears: a recording that
// starts or stops, a banner, a toast, the quit's notice. Qt's AT-SPI bridge
// has no announcement and drops QAccessible::Alert, but a screen reader reads
// a notification out when it starts showing. So each message becomes a
// notification of its own in the window, named with its text, that says it
// starts showing (and alerts, for the bridges that pass an alert on). It is
// no widget: nothing is painted, laid out or focused. One per message, so
// messages told at once are all read; the last few are kept while a screen
// reader may still be reading them. Main thread only.
class Announcer : public QObject {
    Q_OBJECT
public:
    // How many of a window's messages stay for a screen reader to read.
    static constexpr int keptMessages = 5;

    // Tells `text` as a notification of `from`'s window; nothing for no text.
    static void announce(QWidget* from, const QString& text);

    QString text() const { return m_text; }

private:
    Announcer(const QString& text, QWidget* window);

    const QString m_text;
};
