/*
 * Checks how the editor theme follows the stored font size and the light or dark scheme. Each test
 * works in a temporary home holding its own settings file and two small theme files, and builds a
 * controller that reads the stored size as it starts. applyColorSchemeTheme() picks the file,
 * while adjustFontSize() and the key handler change the size; a size that needs scaling makes the
 * controller write an adjusted copy to the temporary folder. The tests read that copy back as JSON
 * and watch the theme's identifier, which changes with each new theme.
 */
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryHome.h"
#include "ui/meeting/EditorThemeController.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <memory>

namespace {
const QString fontSizeKey = QStringLiteral("editor.fontSize");
// Anchored at the end only, so it accepts any theme name in front of an upper-case UUID.
const QRegularExpression uuidTail(QStringLiteral("-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

QKeyEvent press(int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    return QKeyEvent(QEvent::KeyPress, key, modifiers, text);
}

// A missing or unreadable file gives an empty object. Its sizes then read as 0, which no test
// expects, so the comparison that follows fails.
QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Opening with WriteOnly empties a file that is already there, so a theme can be replaced halfway
// through a test. The file is flushed and closed when the helper returns. QVERIFY returns without
// a value, which is why the helper is void.
void writeJson(const QString& path, const QByteArray& json) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
}

double sizeOf(const QJsonObject& theme, const QString& style) {
    return theme.value("styles").toObject().value(style).toObject().value("size").toDouble();
}
} // namespace

class tst_EditorThemeController : public QObject {
    Q_OBJECT
private:
    // The settings file and the theme folder both lie inside this home, so it is made first and
    // removed last.
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<UserDefaults> defaults;
    QString themes;

    // The controller works on the test's own settings, so a stored size has to be set before this
    // call to count as the starting size. The default folder is a Qt resource path, which holds
    // the themes built into the program.
    std::unique_ptr<EditorThemeController> controller(const QString& folder = QStringLiteral(":/editor-themes")) {
        return std::make_unique<EditorThemeController>(*defaults, folder);
    }
    // Scaled copies are written to the temporary folder and not beside the themes, so that is
    // where they are counted.
    QStringList scaledFiles() const {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("adjusted-theme-*.json")}, QDir::Files);
    }

private slots:
    void init() {
        home = std::make_unique<TemporaryHome>();
        defaults =
            std::make_unique<UserDefaults>(SettingsFileWriter::shared(), home->filePath("defaults.json"));
        themes = home->filePath("themes");
        QDir().mkpath(themes);
        // Sizes that make the scaling easy to read, and members that pass through.
        const QByteArray theme = R"({"name": "t", "editor": {"text": "#111111"},
            "styles": {"body": {"size": 15, "color": "#222222"}, "heading1": {"size": 30, "weight": "bold"},
                       "emphasis": {"italic": true}, "odd": 7}})";
        writeJson(themes + "/my-custom-theme-light.json", theme);
        // The dark file differs from the light one in the body colour alone, which is how a test
        // tells from which of the two a copy was made.
        writeJson(themes + "/my-custom-theme.json", QByteArray(theme).replace("#222222", "#EEEEEE"));
    }
    void cleanup() {
        // The settings object goes before the home, because its file lies in there.
        defaults.reset();
        home.reset();
    }

    void startingSize_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<double>("size");
        // Undefined stands for a key that is not in the settings at all; the test then stores
        // nothing and the default of 14 applies.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 14.0;
        QTest::newRow("zero") << QJsonValue(0) << 14.0;
        QTest::newRow("negative") << QJsonValue(-6) << 14.0;
        QTest::newRow("not a number") << QJsonValue("large") << 14.0;
        // The limits of 10 and 32 apply to steps, not to loading: 50 stays until the first
        // shortcut brings it back to 32.
        QTest::newRow("outside the limits is kept") << QJsonValue(50) << 50.0;
        QTest::newRow("regular") << QJsonValue(18) << 18.0;
    }
    void startingSize() {
        QFETCH(QJsonValue, stored);
        QFETCH(double, size);
        if (!stored.isUndefined())
            defaults->set(fontSizeKey, stored);
        QCOMPARE(controller()->fontSize(), size);
    }

    void shortcuts_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("consumed");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+= enlarges") << 14.0 << int(Qt::Key_Equal) << ctrl << 16.0 << true;
        QTest::newRow("Ctrl+Shift+= (plus) enlarges") << 14.0 << int(Qt::Key_Plus) << int(ctrl | Qt::ShiftModifier) << 16.0
                                                    << true;
        QTest::newRow("keypad plus") << 14.0 << int(Qt::Key_Plus) << int(ctrl | Qt::KeypadModifier) << 16.0 << true;
        QTest::newRow("Ctrl+- shrinks") << 14.0 << int(Qt::Key_Minus) << ctrl << 12.0 << true;
        // A step is 2 points and the result is held between 10 and 32: 31 + 2 = 33 becomes 32, and
        // 11 - 2 = 9 becomes 10 below.
        QTest::newRow("31 reaches the top") << 31.0 << int(Qt::Key_Equal) << ctrl << 32.0 << true;
        // At a limit the size stays but the key is still consumed, so it does not go on to the
        // editor.
        QTest::newRow("at 32 nothing") << 32.0 << int(Qt::Key_Equal) << ctrl << 32.0 << true;
        QTest::newRow("11 reaches the bottom") << 11.0 << int(Qt::Key_Minus) << ctrl << 10.0 << true;
        QTest::newRow("at 10 nothing") << 10.0 << int(Qt::Key_Minus) << ctrl << 10.0 << true;
        QTest::newRow("stored 50, larger") << 50.0 << int(Qt::Key_Equal) << ctrl << 32.0 << true;
        // 50 - 2 = 48 is still above the limit, so a stored 50 ends at 32 whether it is made
        // larger or smaller.
        QTest::newRow("stored 50, smaller") << 50.0 << int(Qt::Key_Minus) << ctrl << 32.0 << true;
        QTest::newRow("= without Ctrl is text") << 14.0 << int(Qt::Key_Equal) << 0 << 14.0 << false;
        QTest::newRow("- with Shift only is text") << 14.0 << int(Qt::Key_Minus) << int(Qt::ShiftModifier) << 14.0
                                                  << false;
        QTest::newRow("other Ctrl keys pass") << 14.0 << int(Qt::Key_A) << ctrl << 14.0 << false;
    }
    void shortcuts() {
        QFETCH(double, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(double, size);
        QFETCH(bool, consumed);
        defaults->set(fontSizeKey, start);
        auto theme = controller();
        // Applied once so that the identifier has its final form before it is remembered; the
        // comparison after the key press then shows the effect of the key alone.
        theme->applyColorSchemeTheme(false);
        const QString identifier = theme->themeIdentifier();
        auto event = press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(theme->handleFontSizeKey(&event), consumed);
        QCOMPARE(theme->fontSize(), size);
        QCOMPARE(defaults->doubleValue(fontSizeKey), size == start ? start : size);
        // No change: no new theme and no new identity.
        QCOMPARE(theme->themeIdentifier() == identifier, size == start);
        if (size != start)
            QVERIFY(theme->themeIdentifier().startsWith(QStringLiteral("custom-theme-")));
    }

    void shortcutCheckIsClaimedWithoutChanging() {
        auto theme = controller();
        // Qt sends ShortcutOverride ahead of the key press to ask whether the focused widget wants
        // the key. Accepting it claims the key; the size must wait for the press itself, or one
        // stroke would count twice.
        QKeyEvent check(QEvent::ShortcutOverride, Qt::Key_Equal, Qt::ControlModifier);
        QVERIFY(theme->handleFontSizeKey(&check));
        QVERIFY(check.isAccepted());
        QCOMPARE(theme->fontSize(), 14.0);
        QVERIFY(!defaults->contains(fontSizeKey));
    }

    void atFourteenTheFilesOwnSizesShow() {
        auto theme = controller(themes);
        // Until a colour scheme is applied the identifier is the bare file name. Each applied
        // scheme adds a new UUID, even when the file stays the same.
        QCOMPARE(theme->themeIdentifier(), QStringLiteral("my-custom-theme-light"));
        QCOMPARE(theme->customTheme().path(), themes + "/my-custom-theme-light.json");
        theme->applyColorSchemeTheme(false);
        QCOMPARE(theme->customTheme().path(), themes + "/my-custom-theme-light.json");
        // 15 is the body size written in the file: at 14 the theme is shown as it is, with no
        // scaling and no copy.
        QCOMPARE(theme->customTheme().bodySize(), 15.0);
        QVERIFY(theme->scaledThemeFile().isEmpty());
        QVERIFY(theme->themeIdentifier().startsWith(QStringLiteral("my-custom-theme-light-")));
        QVERIFY(uuidTail.match(theme->themeIdentifier()).hasMatch());
    }

    void scalingFollowsTheSize_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("body");
        QTest::addColumn<double>("heading");
        // The factor is the wanted size divided by the file's body size: 20 / 15 turns the
        // heading's 30 into 40.
        QTest::newRow("to 20") << 18.0 << 2.0 << 20.0 << 40.0;
        // A step that lands on 14 still scales, by 14 / 15: the body becomes 14 and the heading
        // 28, not the file's own 15 and 30.
        QTest::newRow("back to 14 from 16") << 16.0 << -2.0 << 14.0 << 28.0;
        QTest::newRow("back to 14 from 12") << 12.0 << 2.0 << 14.0 << 28.0;
    }
    void scalingFollowsTheSize() {
        QFETCH(double, start);
        QFETCH(double, delta);
        QFETCH(double, body);
        QFETCH(double, heading);
        defaults->set(fontSizeKey, start);
        auto theme = controller(themes);
        theme->applyColorSchemeTheme(false);
        theme->adjustFontSize(delta);
        const QString file = theme->scaledThemeFile();
        QVERIFY(QFileInfo(file).fileName().contains(QRegularExpression(
            QStringLiteral("^adjusted-theme-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json$"))));
        QCOMPARE(QFileInfo(file).absolutePath(), QDir(QDir::tempPath()).absolutePath());
        const QJsonObject scaled = readJson(file);
        // The sizes come out of a division, so they are compared with a small tolerance.
        QVERIFY(std::abs(sizeOf(scaled, "body") - body) < 1e-9);
        QVERIFY(std::abs(sizeOf(scaled, "heading1") - heading) < 1e-9);
        // Other members pass through unchanged.
        QCOMPARE(scaled.value("styles").toObject().value("odd").toInt(), 7);
        QCOMPARE(scaled.value("styles").toObject().value("emphasis").toObject(), QJsonObject({{"italic", true}}));
        QCOMPARE(scaled.value("name").toString(), QStringLiteral("t"));
        QCOMPARE(theme->customTheme().path(), file);
    }

    void darkUsesItsOwnFileScaled() {
        defaults->set(fontSizeKey, 18);
        auto theme = controller(themes);
        theme->applyColorSchemeTheme(true);
        QVERIFY(theme->themeIdentifier().startsWith(QStringLiteral("my-custom-theme-")));
        // "my-custom-theme-" is also the beginning of the light theme's name, so the check above
        // would accept that one too.
        QVERIFY(!theme->themeIdentifier().startsWith(QStringLiteral("my-custom-theme-light")));
        const QJsonObject scaled = readJson(theme->scaledThemeFile());
        QCOMPARE(scaled.value("styles").toObject().value("body").toObject().value("color").toString(),
                 QStringLiteral("#EEEEEE"));
        QVERIFY(std::abs(sizeOf(scaled, "body") - 18.0) < 1e-9);
        theme->applyColorSchemeTheme(false);
        // Switching back must scale the light file afresh; a copy left over from the dark one
        // would show #EEEEEE.
        QCOMPARE(readJson(theme->scaledThemeFile()).value("styles").toObject().value("body").toObject().value("color"),
                 QJsonValue("#222222"));
    }

    // Each change used to leave one more file behind for good.
    void onlyTheScaledCopyInForceIsKept() {
        {
            // The inner block ends the controller's life before the last check, which expects its
            // remaining copy to go with it.
            auto theme = controller(themes);
            theme->applyColorSchemeTheme(false);
            for (int i = 0; i < 4; ++i)
                theme->adjustFontSize(2);
            // Four steps lead from 14 to 22, and each one writes a copy under a new name. The
            // whole list is compared, so an older copy left behind would show.
            QCOMPARE(scaledFiles(), QStringList{QFileInfo(theme->scaledThemeFile()).fileName()});
            theme->applyColorSchemeTheme(true);
            QCOMPARE(scaledFiles(), QStringList{QFileInfo(theme->scaledThemeFile()).fileName()});
            // Back at 14 the theme file itself is shown and no copy is needed.
            for (int i = 0; i < 4; ++i)
                theme->adjustFontSize(-2);
            QCOMPARE(theme->fontSize(), 14.0);
            // Reached by a step, 14 still has its scaled copy. Applying the scheme again shows the
            // file's own sizes, and the copy is removed.
            QCOMPARE(scaledFiles().size(), 1);
            theme->applyColorSchemeTheme(false);
            QVERIFY(scaledFiles().isEmpty());
            theme->adjustFontSize(2);
            QCOMPARE(scaledFiles().size(), 1);
        }
        QVERIFY(scaledFiles().isEmpty());
    }

    void unreadableThemesLeaveTheThemeInForce() {
        auto theme = controller(themes);
        theme->applyColorSchemeTheme(false);
        const QString before = theme->customTheme().path();
        // A "styles" that is not an object: the size is stored, the identity changes, the theme stays.
        writeJson(themes + "/my-custom-theme-light.json", R"({"styles": [1, 2]})");
        // The step goes ahead although the file cannot be scaled: the size becomes 16 and is
        // stored, while the path in force is still the one loaded before.
        theme->adjustFontSize(2);
        QCOMPARE(theme->fontSize(), 16.0);
        QCOMPARE(defaults->doubleValue(fontSizeKey), 16.0);
        QVERIFY(theme->themeIdentifier().startsWith(QStringLiteral("custom-theme-")));
        QCOMPARE(theme->customTheme().path(), before);
        QVERIFY(scaledFiles().isEmpty());

        // A theme missing at a switch: the identity changes, the theme stays.
        const QString identifier = theme->themeIdentifier();
        // Loads the dark theme while its file still exists, so that the second call asks for a
        // theme that has since been removed.
        theme->applyColorSchemeTheme(true);
        QFile::remove(themes + "/my-custom-theme.json");
        theme->applyColorSchemeTheme(true);
        QVERIFY(theme->themeIdentifier() != identifier);
    }

    void missingThemesGiveThePlainLook() {
        auto theme = controller(home->filePath("nowhere"));
        // With no theme file to read the controller still works: it has a plain theme with an
        // empty path, and the size keeps moving by its usual step.
        QVERIFY(theme->customTheme().isPlain());
        QCOMPARE(theme->customTheme().path(), QString());
        theme->applyColorSchemeTheme(true);
        QVERIFY(theme->customTheme().isPlain());
        theme->adjustFontSize(2);
        QVERIFY(theme->customTheme().isPlain());
        QCOMPARE(theme->fontSize(), 16.0);
    }

    void shippedThemesAreReadable() {
        auto theme = controller();
        QVERIFY(!theme->customTheme().isPlain());
        theme->applyColorSchemeTheme(true);
        QVERIFY(!theme->customTheme().isPlain());
        // Dark themes need light text; a file with the wrong scheme's colours would fall below
        // this lightness.
        QVERIFY(theme->customTheme().textColor().lightnessF() > 0.8);
        // Each of these elements must get at least one format property, so a theme that parses but
        // leaves them unstyled does not pass.
        for (const auto element : {MarkdownElement::heading1, MarkdownElement::emphasis, MarkdownElement::code,
                                   MarkdownElement::syntax})
            QVERIFY(!theme->customTheme().format(element).properties().isEmpty());
    }
};

QTEST_MAIN(tst_EditorThemeController)
#include "tst_EditorThemeController.moc"
