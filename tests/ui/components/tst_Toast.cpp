#include "support/ManualClock.h"
#include "ui/components/Color.h"
#include "ui/components/Toast.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(Toast::Style)

// The toast comes up over its parent's bottom edge, says its message as plain
// text, and goes away by itself after its time (an error's three seconds, good
// news' two) or when clicked or dragged. Its time runs on the test's clock.
class tst_Toast : public QObject {
    Q_OBJECT
private:
    struct Host {
        ManualClock clock;
        QWidget parent;
        Toast* toast;
        explicit Host(Toast::Style style = Toast::Style::error)
            : toast(new Toast(QMargins(8, 0, 8, 16), &parent, style, clock.timers())) {
            parent.resize(800, 600);
            parent.show();
        }
    };

private slots:
    void itRestsCentredAboveTheBottomEdgeAndSaysThePlainText() {
        Host host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.parent));
        host.toast->present(QStringLiteral("<b>Failed</b> to save"));
        QVERIFY(host.toast->isVisible());
        QTRY_COMPARE(host.toast->geometry().bottom(), 600 - 16 - 1);
        const QRect shown = host.toast->geometry();
        QVERIFY(qAbs((shown.left() - 8) - (800 - 8 - shown.right() - 1)) <= 1);
        const auto* text = host.toast->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        bool found = false;
        for (const auto* label : host.toast->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("<b>Failed</b> to save")) {
                found = true;
                QCOMPARE(label->textFormat(), Qt::PlainText);
            }
        QVERIFY(text && found);
    }

    void aLongMessageWrapsWithinTheParent() {
        Host host;
        host.toast->present(QString(400, QLatin1Char('x')) + QStringLiteral(" end"));
        QVERIFY(host.toast->width() <= 800 - 16);
    }

    void itHidesItselfAfterItsTime_data() {
        QTest::addColumn<Toast::Style>("style");
        QTest::addColumn<int>("shownMs");
        QTest::newRow("error") << Toast::Style::error << 3000;
        QTest::newRow("success") << Toast::Style::success << 2000;
    }
    void itHidesItselfAfterItsTime() {
        QFETCH(Toast::Style, style);
        QFETCH(int, shownMs);
        Host host(style);
        QSignalSpy presented(host.toast, &Toast::presentedChanged);
        host.toast->present(QStringLiteral("Recording failed"));
        host.clock.advance(std::chrono::milliseconds(shownMs - 1));
        QVERIFY(host.toast->isPresented());
        QVERIFY(host.toast->isVisible());
        host.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!host.toast->isPresented());
        QTRY_VERIFY(!host.toast->isVisible());
        QCOMPARE(presented.size(), 2);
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

    void presentingAgainShowsTheNewTextAndRestartsTheClock() {
        Host host;
        host.toast->present(QStringLiteral("First"));
        host.clock.advance(std::chrono::milliseconds(2000));
        host.toast->present(QStringLiteral("First"));
        host.clock.advance(std::chrono::milliseconds(2000));
        QVERIFY(host.toast->isPresented());
        QCOMPARE(host.toast->message(), QStringLiteral("First"));
        host.toast->present(QStringLiteral("Second"));
        QCOMPARE(host.toast->message(), QStringLiteral("Second"));
        host.clock.advance(std::chrono::milliseconds(2999));
        QVERIFY(host.toast->isPresented());
        host.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!host.toast->isPresented());
    }
};

QTEST_MAIN(tst_Toast)
#include "tst_Toast.moc"
