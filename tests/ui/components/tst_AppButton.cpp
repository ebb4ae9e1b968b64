/*
 * Tests AppButton through what it reports, such as colors(), font(), sizeHint() and
 * pressProgress(), and through real mouse and key events on shown windows. Tests that depend on
 * layout, focus or shortcuts first wait until the window is exposed or active, since results
 * before that are not dependable. Expected colours come from Color at run time, so they follow the
 * light or dark scheme in force, which is shared by all tests in the process.
 */
#include "ui/components/AppButton.h"
#include "ui/components/Appearance.h"
#include "ui/components/Color.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

using Type = AppButton::ButtonType;
using Size = AppButton::ButtonSize;

// Test data columns pass their values through Qt's meta-type system, so both enums are declared to
// it. The macro has to stand outside any namespace and before the first use in addColumn or
// QFETCH.
Q_DECLARE_METATYPE(AppButton::ButtonType)
Q_DECLARE_METATYPE(AppButton::ButtonSize)

// The shared button: colours by type, the disabled look, fonts and padding by
// size, the pressed emphasis, and that the look never blocks a click.
class tst_AppButton : public QObject {
    Q_OBJECT
private slots:
    // Outline and ghost share the transparent fill and differ in text colour and border, so a
    // visible border is expected for outline alone.
    void coloursFollowTheTypeAndTheDisabledLookWins_data() {
        QTest::addColumn<Type>("type");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<bool>("visibleBorder");
        const QColor clear = Qt::transparent;
        QTest::newRow("primary") << Type::primary << false << Color::primaryAccent() << QColor(Qt::white) << false;
        QTest::newRow("secondary") << Type::secondary << false << Color::secondaryAccent() << QColor(Qt::white)
                                   << false;
        QTest::newRow("destructive") << Type::destructive << false << Color::error() << QColor(Qt::white) << false;
        QTest::newRow("outline") << Type::outline << false << clear << Color::primaryAccent() << true;
        QTest::newRow("ghost") << Type::ghost << false << clear << Color::primaryText() << false;
        // Disabled: grey fill and secondary text whatever the type; no red, no border.
        for (auto type : {Type::primary, Type::secondary, Type::destructive, Type::outline, Type::ghost})
            QTest::addRow("disabled %d", int(type))
                << type << true << Color::disabledBackground() << Color::secondaryText() << false;
    }
    void coloursFollowTheTypeAndTheDisabledLookWins() {
        QFETCH(Type, type);
        QFETCH(bool, disabled);
        QFETCH(QColor, fill);
        QFETCH(QColor, text);
        QFETCH(bool, visibleBorder);
        AppButton button(QStringLiteral("Save"), type);
        // The look is set after the type, and must override it in the disabled rows.
        button.setDisabledLook(disabled);
        const auto colors = button.colors();
        QCOMPARE(colors.fill.rgba(), fill.rgba());
        QCOMPARE(colors.text.rgba(), text.rgba());
        // A border counts as visible if it has both a width and some opacity, so a button may hide
        // it either way.
        QCOMPARE(colors.borderWidth > 0 && colors.border.alpha() > 0, visibleBorder);
    }

    void fontAndPaddingFollowTheSize_data() {
        QTest::addColumn<Size>("size");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QSize>("padding");
        // The padding is per side: 12 by 6 adds 24 to the text's width and 12 to its height.
        QTest::newRow("small") << Size::small << 12 << int(QFont::Normal) << QSize(12, 6);
        // Medium is bold and large semibold, not the other way round.
        QTest::newRow("medium") << Size::medium << 14 << int(QFont::Bold) << QSize(20, 10);
        QTest::newRow("large") << Size::large << 18 << int(QFont::DemiBold) << QSize(28, 14);
    }
    void fontAndPaddingFollowTheSize() {
        QFETCH(Size, size);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        QFETCH(QSize, padding);
        AppButton button(QStringLiteral("Continue"), Type::primary, size);
        QCOMPARE(button.font().pixelSize(), pixelSize);
        QCOMPARE(int(button.font().weight()), weight);
        const QFontMetrics metrics(button.font());
        // The expected size is built from the button's own font, so the test holds for whatever
        // font the platform supplies. For the large size it is the text width plus 56 and the font
        // height plus 28.
        QCOMPARE(button.sizeHint(), QSize(metrics.horizontalAdvance(QStringLiteral("Continue")) + 2 * padding.width(),
                                          metrics.height() + 2 * padding.height()));
    }

    // Full width may stretch the button sideways only. The container is 100 high, far more than a
    // small button needs, so a button that also grew upwards would be noticed.
    void aFullWidthSmallButtonSpansItsContainerAndKeepsItsHeight() {
        QWidget container;
        auto* layout = new QHBoxLayout(&container);
        auto* button = new AppButton(QStringLiteral("Next"), Type::primary, Size::small);
        button->setFullWidth(true);
        layout->addWidget(button);
        container.resize(500, 100);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        // The layout's margins are taken off, since the button can fill only what lies between
        // them.
        QCOMPARE(button->width(), container.contentsRect().width() - layout->contentsMargins().left() -
                                      layout->contentsMargins().right());
        // 12 is twice the small size's vertical padding of 6.
        QCOMPARE(button->height(), QFontMetrics(button->font()).height() + 12);
    }

    // The press is animated between 0 and 1, so QTRY_COMPARE polls until the end value is reached.
    // Comparing at once could catch a value in between.
    void pressingDimsAndShrinksAndReleasingRestores() {
        AppButton button(QStringLiteral("Go"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mousePress(&button, Qt::LeftButton);
        QTRY_COMPARE(button.pressProgress(), 1.0);
        QTest::mouseRelease(&button, Qt::LeftButton);
        QTRY_COMPARE(button.pressProgress(), 0.0);
    }

    // The disabled look is only paint: the widget stays enabled, so clicked is still emitted and
    // the owner decides what a click does.
    void theDisabledLookStillClicksAndTabReachesIt() {
        AppButton button(QStringLiteral("Delete"), Type::destructive);
        button.setDisabledLook(true);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        // Tab focus alone means that a mouse click does not move the keyboard focus to the button.
        QCOMPARE(button.focusPolicy(), Qt::TabFocus);
    }

    // Return and keypad Enter press the focused button, before a window's own
    // Return shortcut; without the focus the shortcut keeps the key.
    void returnPressesTheFocusedButtonAheadOfTheWindowsShortcut_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    // Qt offers a key to matching shortcuts before the focused widget handles it, unless that
    // widget claims the key first. The window therefore has a shortcut on the very same key, and
    // the button must win.
    void returnPressesTheFocusedButtonAheadOfTheWindowsShortcut() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* skip = new AppButton(QStringLiteral("Skip"), Type::outline);
        auto* other = new AppButton(QStringLiteral("Continue"));
        layout->addWidget(skip);
        layout->addWidget(other);
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key(key)), &window);
        QSignalSpy shortcuts(shortcut, &QShortcut::activated);
        QSignalSpy clicked(skip, &QPushButton::clicked);
        window.show();
        // Shortcuts and keyboard focus work in the active window, so being exposed is not enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        skip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(skip, Qt::Key(key), modifiers);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(shortcuts.size(), 0);
        // Shift+Return is not Return.
        QTest::keyClick(skip, Qt::Key(key), modifiers | Qt::ShiftModifier);
        QCOMPARE(clicked.size(), 1);
        // With no button focused the key goes to the window, and the click count must stay at 1.
        skip->clearFocus();
        QTest::keyClick(&window, Qt::Key(key), modifiers);
        QCOMPARE(clicked.size(), 1);
    }

    void aPrimaryButtonIsDrawnInTheAccentColour() {
        AppButton button(QStringLiteral("Save"));
        button.resize(button.sizeHint());
        const QImage picture = button.grab().toImage();
        // The point lies 4 pixels in at half height: inside the side padding, which is at least 12
        // for every size, so it meets neither the label nor a corner.
        QCOMPARE(picture.pixelColor(4, picture.height() / 2).rgb(), Color::primaryAccent().rgb());
    }

    // The same button is asked before and after the switch, which shows that its colours are
    // looked up anew and not fixed when it is built.
    void theColoursFollowTheAppearance() {
        AppButton button(QStringLiteral("Save"));
        const QRgb light = button.colors().fill.rgba();
        Appearance::shared().overrideScheme(Appearance::Scheme::dark);
        QCOMPARE(button.colors().fill.rgba(), Color::primaryAccent().rgba());
        QVERIFY(button.colors().fill.rgba() != light);
        // The scheme belongs to the whole process, so it is set back to light for the tests that
        // follow.
        Appearance::shared().overrideScheme(Appearance::Scheme::light);
    }
};

QTEST_MAIN(tst_AppButton)
#include "tst_AppButton.moc"
