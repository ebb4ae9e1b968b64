/*
 * Renders a CardView over a transparent image and reads single pixels to tell the card from its
 * shadow, then shows a card in a window to check where the padding puts its content.
 */
#include "ui/components/CardView.h"
#include "ui/components/Color.h"

#include <QLabel>
#include <QTest>

// The card insets its content and draws a shadow only when asked.
class tst_CardView : public QObject {
    Q_OBJECT
private:
    // What the card itself draws, over nothing.
    static QImage drawn(CardView& card) {
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which would otherwise fill the
        // image and hide which pixels the card leaves clear.
        card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

private slots:
    void withoutShadowNothingIsDrawnOutsideTheCard() {
        CardView card(new QLabel(QStringLiteral("Content")), 14, 12, false);
        card.resize(200, 100);
        QCOMPARE(card.cardRect(), card.rect());
        const QImage picture = drawn(card);
        // The rounded corner leaves the very corner clear, and the middle is the card colour.
        QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(picture.pixelColor(100, 50).rgb(), Color::cardBackground().rgb());
    }

    void aShadowFallsBelowTheCard() {
        CardView card(new QLabel(QStringLiteral("Content")), 14, 12, true);
        card.resize(200, 100);
        const QRect inner = card.cardRect();
        QVERIFY(inner.bottom() < card.rect().bottom());
        const QImage picture = drawn(card);
        // Two pixels below the card there must be some shadow, but a faint one: alpha from 1 to 39
        // out of 255.
        QVERIFY(picture.pixelColor(100, inner.bottom() + 2).alpha() > 0);
        QVERIFY(picture.pixelColor(100, inner.bottom() + 2).alpha() < 40);
    }

    void theContentIsInsetByThePadding() {
        auto* content = new QLabel(QStringLiteral("Content"));
        CardView card(content, 20, 8, false);
        card.resize(300, 120);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(content->geometry().topLeft(), QPoint(20, 20));
        // QRect::right() is the last column inside, so a width of 300 with a padding of 20 gives
        // 279.
        QCOMPARE(content->geometry().right(), 300 - 20 - 1);
    }
};

QTEST_MAIN(tst_CardView)
#include "tst_CardView.moc"
