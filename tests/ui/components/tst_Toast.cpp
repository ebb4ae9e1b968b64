/*
 * Drives Toast through presenting, resting, stacking and leaving, with time supplied by a
 * ManualClock so that two seconds or an hour pass without waiting. Most tests build a Host,
 * present a message, then advance the clock or send input and check the result. Two states are
 * told apart throughout: isPresented changes at once, while position and visibility settle later
 * and are therefore polled with the QTRY macros.
 */
#include "support/FocusRingPixels.h"
#include "support/ManualClock.h"
#include "ui/components/FocusRing.h"
#include "ui/components/Color.h"
#include "ui/components/Toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

Q_DECLARE_METATYPE(Toast::Style)

// The toast comes up over its parent's bottom edge and says its message as
// plain text. Good news goes away by itself after two seconds; a failure stays
// until its close button or Escape dismisses it; either goes when clicked or
// dragged. Its time runs on the test's clock.
class tst_Toast : public QObject {
    Q_OBJECT
private:
    // The order of the members matters: the toast is built last, from the parent and the clock's
    // timers, and on destruction the parent goes before the clock, so the timers' source is still
    // there while the widgets are torn down.
    struct Host {
        ManualClock clock;
        QWidget parent;
        Toast* toast;
        explicit Host(Toast::Style style = Toast::Style::error)
            : toast(new Toast(QMargins(8, 0, 8, 16), &parent, style, clock.timers())) {
            parent.resize(800, 600);
            parent.show();
        }
        // A field the user types in, just before the toast's close button in Tab order.
        QLineEdit* typingBefore() {
            // Gives null when the window doesn't become active, so callers verify the result
            // before going on. Without an active window the focus checks would mean nothing.
            auto* field = new QLineEdit(&parent);
            field->show();
            parent.activateWindow();
            if (!QTest::qWaitForWindowActive(&parent))
                return nullptr;
            field->setFocus();
            return field;
        }
    };

private slots:
    void itRestsCentredAboveTheBottomEdgeAndSaysThePlainText() {
        Host host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.parent));
        host.toast->present(QStringLiteral("<b>Failed</b> to save"));
        QVERIFY(host.toast->isVisible());
        // The parent is 600 high and the bottom margin is 16. QRect::bottom() is the last row
        // inside the rectangle, hence one less again: 583.
        QTRY_COMPARE(host.toast->geometry().bottom(), 600 - 16 - 1);
        const QRect shown = host.toast->geometry();
        // Compares the free space on both sides within the 8 pixel margins. A toast 300 wide would
        // run from 250 to 549, leaving 242 on each side; an odd width can't split evenly, so a
        // difference of one pixel is accepted.
        QVERIFY(qAbs((shown.left() - 8) - (800 - 8 - shown.right() - 1)) <= 1);
        const auto* text = host.toast->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        bool found = false;
        for (const auto* label : host.toast->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("<b>Failed</b> to save")) {
                found = true;
                // Plain text keeps the tags visible as typed instead of turning the word bold.
                QCOMPARE(label->textFormat(), Qt::PlainText);
            }
        QVERIFY(text && found);
    }

    // Toasts of two screens over the same window: each message stays
    // readable, the later one resting above the earlier while both show.
    void toastsOverTheSameWindowStack() {
        ManualClock clock;
        QWidget window;
        window.resize(800, 600);
        auto* screen = new QWidget(&window);
        // The screen covers the whole window, so both toasts aim for the same resting place
        // although their parents differ.
        screen->setGeometry(0, 0, 800, 600);
        auto* earlier = new Toast(QMargins(8, 0, 8, 16), screen, Toast::Style::error, clock.timers());
        auto* later = new Toast(QMargins(8, 0, 8, 16), &window, Toast::Style::error, clock.timers());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        earlier->present(QStringLiteral("Your meetings could not be read."));
        later->present(QStringLiteral("Recording did not start."));
        // Each toast's position is relative to its own parent, so both are mapped to the window
        // before they are compared.
        const auto inWindow = [&window](const Toast* toast) {
            return QRect(toast->parentWidget()->mapTo(&window, toast->pos()), toast->size());
        };
        const int bottom = 600 - 16 - 1;
        QTRY_COMPARE(inWindow(earlier).bottom(), bottom);
        // Leaves a gap of eight rows. If the earlier toast is 40 high its top is at 544, so the
        // later one ends at 544 - 8 - 1 = 535 and rows 536 to 543 stay free.
        QTRY_COMPARE(inWindow(later).bottom(), inWindow(earlier).top() - 8 - 1);
        // The earlier one's screen goes: the later one takes its place, and gives it back.
        screen->hide();
        // Hiding the screen hides the earlier toast without dismissing it, which is why it can
        // claim the bottom place again once the screen is back.
        QTRY_COMPARE(inWindow(later).bottom(), bottom);
        screen->show();
        QTRY_COMPARE(inWindow(later).bottom(), inWindow(earlier).top() - 8 - 1);
        earlier->dismiss();
        QTRY_COMPARE(inWindow(later).bottom(), bottom);
        QVERIFY(later->isPresented());
    }

    void aLongMessageWrapsWithinTheParent() {
        Host host;
        // A run of 400 letters offers no space to break at, so the line has to break inside the
        // word. The width is read straight after present, without a retry, so it must already be
        // limited by then.
        host.toast->present(QString(400, QLatin1Char('x')) + QStringLiteral(" end"));
        QVERIFY(host.toast->width() <= 800 - 16);
    }

    void goodNewsHidesItselfAfterItsTime() {
        Host host(Toast::Style::success);
        QSignalSpy presented(host.toast, &Toast::presentedChanged);
        host.toast->present(QStringLiteral("OpenAI key validated."));
        // The two steps pin the limit from both sides: still there at 1999 ms, gone at 2000 ms.
        host.clock.advance(std::chrono::milliseconds(1999));
        QVERIFY(host.toast->isPresented());
        QVERIFY(host.toast->isVisible());
        host.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!host.toast->isPresented());
        QTRY_VERIFY(!host.toast->isVisible());
        // One change for appearing and one for going.
        QCOMPARE(presented.size(), 2);
        QVERIFY(!host.toast->findChild<QToolButton*>());
    }

    // A failure stays however long the user is away, until it is dismissed.
    void aFailureStaysUntilDismissed() {
        Host host;
        QSignalSpy presented(host.toast, &Toast::presentedChanged);
        host.toast->present(QStringLiteral("The sound server (PulseAudio or PipeWire) can't be reached."));
        host.clock.advance(std::chrono::hours(1));
        QVERIFY(host.toast->isPresented());
        QVERIFY(host.toast->isVisible());
        // Only the change for appearing was reported, although an hour has passed on the clock.
        QCOMPARE(presented.size(), 1);
    }

    void aFailureIsDismissedByItsButtonOrEscape_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("button") << false;
        QTest::newRow("escape") << true;
    }
    void aFailureIsDismissedByItsButtonOrEscape() {
        QFETCH(bool, escape);
        Host host;
        auto* before = host.typingBefore();
        QVERIFY(before);
        host.toast->present(QStringLiteral("Recording failed"));
        auto* close = host.toast->findChild<QToolButton*>(QStringLiteral("toastDismiss"));
        QVERIFY(close && close->isVisible());
        QCOMPARE(close->accessibleName(), QStringLiteral("Dismiss"));
        // Reached from the keyboard like any other control.
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), close);
        // Both keys go to the focused close button: Space presses it as on any button, and Escape
        // must work from there too.
        if (escape)
            QTest::keyClick(close, Qt::Key_Escape);
        else
            QTest::keyClick(close, Qt::Key_Space);
        QVERIFY(!host.toast->isPresented());
        QTRY_VERIFY(!host.toast->isVisible());
    }

    void theCloseButtonShowsTheFocusRingWhenTabReachesIt() {
        Host host;
        QVERIFY(host.typingBefore());
        host.toast->present(QStringLiteral("Recording failed"));
        auto* close = host.toast->findChild<QToolButton*>(QStringLiteral("toastDismiss"));
        // The toast has to be at rest before pixels are compared, or its movement would show up as
        // a difference.
        QTRY_COMPARE(host.toast->geometry().bottom(), 600 - 16 - 1);
        const QStringList faults = FocusRingPixels::unreachedOrUnringed({close}, FocusRing::color());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    void theCloseButtonKeepsTheTextOnOneLineWhenItFits() {
        Host host;
        host.toast->present(QStringLiteral("Recording failed"));
        const auto* text = host.toast->findChild<QLabel*>();
        // Two pixels of slack are allowed over one line of the font; a second line would exceed
        // that.
        QTRY_VERIFY(text->height() <= text->fontMetrics().height() + 2);
    }

    void aClickOrADragDismissesIt_data() {
        QTest::addColumn<bool>("drag");
        QTest::newRow("click") << false;
        QTest::newRow("drag") << true;
    }
    void aClickOrADragDismissesIt() {
        QFETCH(bool, drag);
        Host host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.parent));
        host.toast->present(QStringLiteral("Recording failed"));
        QTRY_COMPARE(host.toast->geometry().bottom(), 600 - 16 - 1);
        const QPoint middle = host.toast->rect().center();
        if (drag) {
            QTest::mousePress(host.toast, Qt::LeftButton, {}, middle);
            // The move is built by hand to carry the left button as held; a move event names no
            // button of its own, hence NoButton. It goes 30 pixels down and no release follows, so
            // the drag must dismiss the toast while the button is still down.
            QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(0, 30)),
                             host.toast->mapToGlobal(QPointF(middle + QPoint(0, 30))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(host.toast, &move);
        } else {
            QTest::mouseClick(host.toast, Qt::LeftButton, {}, middle);
        }
        QVERIFY(!host.toast->isPresented());
        QTRY_VERIFY(!host.toast->isVisible());
    }

    // The same text twice must still restart the time: 1500 + 1500 ms is past the 2000 ms limit,
    // yet the toast stays. The second message then gets its own full two seconds.
    void presentingAgainShowsTheNewTextAndRestartsTheClock() {
        Host host(Toast::Style::success);
        host.toast->present(QStringLiteral("First"));
        host.clock.advance(std::chrono::milliseconds(1500));
        host.toast->present(QStringLiteral("First"));
        host.clock.advance(std::chrono::milliseconds(1500));
        QVERIFY(host.toast->isPresented());
        QCOMPARE(host.toast->message(), QStringLiteral("First"));
        host.toast->present(QStringLiteral("Second"));
        QCOMPARE(host.toast->message(), QStringLiteral("Second"));
        host.clock.advance(std::chrono::milliseconds(1999));
        QVERIFY(host.toast->isPresented());
        host.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!host.toast->isPresented());
    }
};

QTEST_MAIN(tst_Toast)
#include "tst_Toast.moc"
