#include "support/ToldMessages.h"
#include "ui/components/Announcer.h"
#include "ui/components/NoticeBanner.h"
#include "ui/components/Toast.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QWidget>

namespace {
// Lets deleted widgets go.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

// Every message reaches a screen reader as it appears: a notification of its
// own in the window, named with its text; a toast says its kind in words; a
// banner tells each new message once.
class tst_Announcer : public QObject {
    Q_OBJECT
private slots:
    void aMessageIsANotificationThatShowsWithItsText() {
        QWidget window;
        auto* inside = new QWidget(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Announcer::announce(inside, QStringLiteral("Recording started"));
        Announcer::announce(inside, QString());
        QCOMPARE(toldMessages(window), QStringList{QStringLiteral("Recording started")});
        const auto told = window.findChildren<Announcer*>();
        QCOMPARE(told.size(), 1);
        QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(told.first());
        QCOMPARE(notification->role(), QAccessible::Notification);
        QCOMPARE(notification->text(QAccessible::Name), QStringLiteral("Recording started"));
        // In the window, and never a widget: nothing painted, laid out or focused.
        QCOMPARE(notification->parent()->object(), &window);
        QVERIFY(!notification->state().focusable);
        QCOMPARE(window.findChildren<QWidget*>().size(), 1);
    }

    // A screen reader reads each message when it gets to it: messages told at
    // once are each a notification of their own, the last few kept.
    void messagesToldAtOnceAreReadApart() {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList texts;
        for (int message = 1; message <= Announcer::keptMessages + 2; ++message) {
            texts.append(QStringLiteral("Message %1").arg(message));
            Announcer::announce(&window, texts.last());
        }
        QCOMPARE(toldMessages(window), texts);
        settle();
        QCOMPARE(toldMessages(window), texts.mid(2));
    }

    void aToastSaysItsKindEachTimeItShows() {
        QWidget window;
        window.resize(600, 400);
        auto* failed = new Toast(QMargins(8, 0, 8, 16), &window, Toast::Style::error);
        auto* saved = new Toast(QMargins(8, 0, 8, 16), &window, Toast::Style::success);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        failed->present(QStringLiteral("The meeting could not be saved."));
        failed->present(QStringLiteral("The meeting could not be saved."));
        saved->present(QStringLiteral("OpenAI key validated."));
        QCOMPARE(toldMessages(window), QStringList({"Error: The meeting could not be saved.",
                                             "Error: The meeting could not be saved.",
                                             "Success: OpenAI key validated."}));
        // Read later too, with its symbol named.
        QCOMPARE(failed->accessibleName(), QStringLiteral("Error: The meeting could not be saved."));
        QStringList symbols;
        for (const auto* toast : {failed, saved})
            for (const QLabel* label : toast->findChildren<QLabel*>())
                if (label->text().isEmpty())
                    symbols.append(label->accessibleName());
        QCOMPARE(symbols, QStringList({"Error", "Success"}));
    }

    void aBannerTellsEachNewMessageOnce() {
        QWidget window;
        auto* banner = new NoticeBanner(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString stopped = QStringLiteral("Recording stopped: the disk is full.");
        const QString reset = QStringLiteral("Your settings could not be read and were reset to the defaults.");
        banner->present(stopped);
        banner->present(stopped);
        banner->setMessages({stopped, reset});
        banner->setMessages({reset});
        QCOMPARE(toldMessages(window), QStringList({stopped, reset}));
        // Back after it went, it is told again.
        banner->setMessages({reset, stopped});
        QCOMPARE(toldMessages(window), QStringList({stopped, reset, stopped}));
    }
};

QTEST_MAIN(tst_Announcer)
#include "tst_Announcer.moc"
