#include "ui/components/EmbeddedScrollbarHider.h"

#include <QScrollArea>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

// The hider turns off the scroll bars of the scroll areas beside it, and only those.
class tst_EmbeddedScrollbarHider : public QObject {
    Q_OBJECT
private:
    static bool hidden(const QAbstractScrollArea& area) {
        return area.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
               area.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
    }

private slots:
    void withNoScrollAreaNothingChanges() {
        QWidget window;
        auto* hider = new EmbeddedScrollbarHider(&window);
        QCOMPARE(EmbeddedScrollbarHider::hideScrollbars(hider), 0);
    }

    void theNearestContainersScrollAreasLoseTheirBarsAndOthersKeepThem() {
        QWidget window;
        auto* outside = new QTextEdit(&window);
        auto* container = new QWidget(&window);
        auto* inner = new QWidget(container);
        auto* hider = new EmbeddedScrollbarHider(inner);
        auto* editor = new QTextEdit(container);
        auto* second = new QScrollArea(container);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(outside);
        layout->addWidget(container);
        window.show();
        // The pass runs by itself shortly after the hider is made.
        QTRY_VERIFY(hidden(*editor));
        QVERIFY(hidden(*second));
        QVERIFY(!hidden(*outside));
        // A second pass finds the same areas and leaves them as they are.
        QCOMPARE(EmbeddedScrollbarHider::hideScrollbars(hider), 2);
        QVERIFY(hidden(*editor) && hidden(*second) && !hidden(*outside));
    }

    void aRefreshTakesBackBarsTheEmbeddedViewRestored() {
        QWidget container;
        auto* editor = new QTextEdit(&container);
        auto* hider = new EmbeddedScrollbarHider(&container);
        QTRY_VERIFY(hidden(*editor));
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        hider->refresh();
        QTRY_VERIFY(hidden(*editor));
    }
};

QTEST_MAIN(tst_EmbeddedScrollbarHider)
#include "tst_EmbeddedScrollbarHider.moc"
