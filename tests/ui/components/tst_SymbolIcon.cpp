/*
 * Renders symbols to small images and judges them by their pixels, since an icon can be non-null
 * and still paint nothing. The data functions supply one symbol per row, SymbolIcon::named turns
 * it into an icon, and inkOf reduces that icon to one colour to compare. The fallback theme has to
 * be installed before any lookup, and the appearance test changes the shared Appearance object,
 * which outlives it.
 */
#include "ui/components/Appearance.h"
#include "ui/components/Color.h"
#include "ui/components/SymbolIcon.h"

#include <QFile>
#include <QTest>

// Every symbol the shell draws comes from the installed icon theme or from our
// own drawings, in one colour.
class tst_SymbolIcon : public QObject {
    Q_OBJECT
private:
    // The colour of the icon's opaque pixels, or an invalid colour when it has none.
    static QColor inkOf(const QIcon& icon, QIcon::Mode mode = QIcon::Normal) {
        // The scan runs row by row and stops at the first fully opaque pixel. Half-transparent
        // edge pixels are passed over, because their stored colour can be rounded. A null icon
        // gives an image of height 0, so the loops don't run and the colour is invalid.
        const QImage image = icon.pixmap(32, 32, mode).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() == 255)
                    return image.pixelColor(x, y);
        return {};
    }

private slots:
    // QTest calls this once, before the first test and its data function.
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

    // Every symbol of the table shows: from the installed theme, or our own drawing.
    void everySymbolShows_data() {
        QTest::addColumn<QString>("symbol");
        for (const QString& name : SymbolIcon::all())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everySymbolShows() {
        QFETCH(QString, symbol);
        const QIcon icon = SymbolIcon::named(symbol);
        QVERIFY2(!icon.isNull(), qPrintable(SymbolIcon::themeName(symbol)));
        QVERIFY(inkOf(icon).isValid());
        const QString themed = SymbolIcon::themeName(symbol);
        // A symbol with an empty theme name skips this check and has to pass on its ink alone.
        if (!themed.isEmpty())
            QVERIFY2(QIcon::hasThemeIcon(themed), qPrintable(themed));
    }

    // The theme has no waveform or sparkles (its nearest are a music note, a
    // loudspeaker and a star): these are our own drawings, tinted like the rest.
    void symbolsTheThemeLacksAreOurOwnDrawings_data() {
        QTest::addColumn<QString>("symbol");
        for (const char* name : {"waveform", "waveform.circle.fill", "sparkles"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void symbolsTheThemeLacksAreOurOwnDrawings() {
        QFETCH(QString, symbol);
        const QString drawing = QStringLiteral(":/symbols/%1.svg").arg(symbol);
        QVERIFY(QFile::exists(drawing));
        // Both images are brought to the same format so that their pixels can be compared one to
        // one.
        QImage own = QIcon(drawing).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage shown = SymbolIcon::named(symbol, QColor(Qt::red)).pixmap(32, 32).toImage().convertToFormat(
            QImage::Format_ARGB32);
        // A mismatch in size ends the test here, so the loops never read outside the shown image.
        QCOMPARE(shown.size(), own.size());
        // Only alpha is compared: it carries the shape, while the colours differ because the shown
        // icon is tinted red.
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                QCOMPARE(shown.pixelColor(x, y).alpha(), own.pixelColor(x, y).alpha());
        QCOMPARE(inkOf(SymbolIcon::named(symbol, QColor(Qt::red))).rgb(), QColor(Qt::red).rgb());
    }

    void anUnknownSymbolIsNull() { QVERIFY(SymbolIcon::named(QStringLiteral("no.such.symbol")).isNull()); }

    void symbolsAreDrawnInTheTextColourOfTheAppearance() {
        // The icon is made once, before the scheme changes. The same object must give the new
        // colour after each override, so a colour fixed at creation would fail.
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
