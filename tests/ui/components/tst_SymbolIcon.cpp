#include "ui/components/Appearance.h"
#include "ui/components/Color.h"
#include "ui/components/SymbolIcon.h"

#include <QTest>

// Every symbol the shell draws comes from the installed icon theme, in one colour.
class tst_SymbolIcon : public QObject {
    Q_OBJECT
private:
    // The colour of the icon's opaque pixels, or an invalid colour when it has none.
    static QColor inkOf(const QIcon& icon, QIcon::Mode mode = QIcon::Normal) {
        const QImage image = icon.pixmap(32, 32, mode).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() == 255)
                    return image.pixelColor(x, y);
        return {};
    }

private slots:
    void initTestCase() { SymbolIcon::installFallbackTheme(); }

    void theShellsSymbolsAreInTheTheme_data() {
        QTest::addColumn<QString>("symbol");
        for (const char* name : {"waveform", "gearshape", "play.fill", "pause.fill", "stop.fill", "square.and.pencil",
                                 "exclamationmark.triangle.fill", "exclamationmark.circle.fill",
                                 "checkmark.circle.fill", "xmark.circle.fill", "magnifyingglass"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void theShellsSymbolsAreInTheTheme() {
        QFETCH(QString, symbol);
        const QIcon icon = SymbolIcon::named(symbol);
        QVERIFY2(!icon.isNull(), qPrintable(SymbolIcon::themeName(symbol)));
        QVERIFY(inkOf(icon).isValid());
    }

    void anUnknownSymbolIsNull() { QVERIFY(SymbolIcon::named(QStringLiteral("no.such.symbol")).isNull()); }

    void symbolsAreDrawnInTheTextColourOfTheAppearance() {
        const QIcon icon = SymbolIcon::named(QStringLiteral("gearshape"));
        Appearance::shared().overrideScheme(Appearance::Scheme::light);
        QCOMPARE(inkOf(icon).rgb(), Color::primaryText().rgb());
        QCOMPARE(inkOf(icon, QIcon::Disabled).rgb(), Color::secondaryText().rgb());
        Appearance::shared().overrideScheme(Appearance::Scheme::dark);
        QCOMPARE(inkOf(icon).rgb(), Color::primaryText().rgb());
        Appearance::shared().overrideScheme(Appearance::Scheme::light);
    }

    void aFixedColourStays() {
        const QIcon icon = SymbolIcon::named(QStringLiteral("stop.fill"), QColor(Qt::red));
        QCOMPARE(inkOf(icon).rgb(), QColor(Qt::red).rgb());
    }
};

QTEST_MAIN(tst_SymbolIcon)
#include "tst_SymbolIcon.moc"
