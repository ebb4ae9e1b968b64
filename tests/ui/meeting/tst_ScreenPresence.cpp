#include "ui/meeting/ScreenPresence.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

// When a screen comes on screen and is left, on offscreen windows.
class tst_ScreenPresence : public QObject {
    Q_OBJECT
private slots:
    void showingAndHidingTheScreen() {
        QWidget screen;
        ScreenPresence presence(screen);
        QSignalSpy appeared(&presence, &ScreenPresence::appeared);
        QSignalSpy disappeared(&presence, &ScreenPresence::disappeared);
        screen.show();
        QCOMPARE(appeared.size(), 1);
        QCOMPARE(disappeared.size(), 0);
        screen.hide();
        QCOMPARE(disappeared.size(), 1);
        screen.show();
        QCOMPARE(appeared.size(), 2);
    }

    // A screen in a stack of pages is left when another page is shown.
    void pageSwitchedAway() {
        QStackedWidget window;
        auto* screen = new QWidget(&window);
        auto* other = new QWidget(&window);
        window.addWidget(screen);
        window.addWidget(other);
        ScreenPresence presence(*screen);
        QSignalSpy appeared(&presence, &ScreenPresence::appeared);
        QSignalSpy disappeared(&presence, &ScreenPresence::disappeared);
        window.show();
        QCOMPARE(appeared.size(), 1);
        window.setCurrentWidget(other);
        QCOMPARE(disappeared.size(), 1);
        window.setCurrentWidget(screen);
        QCOMPARE(appeared.size(), 2);
    }

    // The close of the window that holds the screen is reported, also when the window stays open.
    void windowAskedToClose() {
        QWidget window;
        auto* screen = new QWidget(&window);
        ScreenPresence presence(*screen);
        QSignalSpy closing(&presence, &ScreenPresence::windowClosing);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
        QCOMPARE(closing.size(), 1);
        // Moved to another window, the screen reports that window's close, not the first one's.
        QWidget second;
        screen->setParent(&second);
        second.show();
        screen->show();
        window.show();
        window.close();
        QCOMPARE(closing.size(), 1);
        second.close();
        QCOMPARE(closing.size(), 2);
    }

    // A screen that is its own window reports no window close of its own.
    void screenAsItsOwnWindow() {
        QWidget screen;
        ScreenPresence presence(screen);
        QSignalSpy closing(&presence, &ScreenPresence::windowClosing);
        QSignalSpy disappeared(&presence, &ScreenPresence::disappeared);
        screen.show();
        screen.close();
        QCOMPARE(closing.size(), 0);
        QCOMPARE(disappeared.size(), 1);
    }
};

QTEST_MAIN(tst_ScreenPresence)
#include "tst_ScreenPresence.moc"
