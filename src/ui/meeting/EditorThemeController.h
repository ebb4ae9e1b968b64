#pragma once

#include "EditorTheme.h"

#include <QObject>
#include <QString>

#include <optional>

class QKeyEvent;
class UserDefaults;

// The notes editors' theme and font size. The theme follows light and dark
// ("my-custom-theme-light", "my-custom-theme" in the theme folder); a font size
// other than 14 is shown through a copy of the theme file whose style sizes are
// scaled by size / 15, written as "adjusted-theme-<UUID>.json" to the temporary
// folder. Only the copy in force is kept: a replaced copy is deleted at once
// and the last one with the controller.
//
// The size is read from "editor.fontSize" once (nothing, 0, or a value that is
// not a positive number gives 14) and written back at each change; Ctrl+= and
// Ctrl++ enlarge by 2 up to 32, Ctrl+- shrinks by 2 down to 10.
//
// Main thread only; the theme files are small and read and written in place.
class EditorThemeController : public QObject {
    Q_OBJECT
public:
    static constexpr double defaultFontSize = 14;
    static constexpr double minFontSize = 10;
    static constexpr double maxFontSize = 32;

    EditorThemeController(UserDefaults& defaults, QString themeFolder, QObject* parent = nullptr);
    ~EditorThemeController() override;

    double fontSize() const { return m_fontSize; }
    // Changes with every new theme: "<theme name>-<UUID>" after a switch of
    // light and dark, "custom-theme-<UUID>" after a font-size change.
    QString themeIdentifier() const { return m_themeIdentifier; }
    const EditorTheme& customTheme() const { return m_customTheme; }
    // The scaled copy in force, "" when the theme file's own sizes are shown.
    QString scaledThemeFile() const { return m_scaledFile; }

    // Loads the theme for light or dark, scaled when the size is not 14.
    void applyColorSchemeTheme(bool dark);
    // Changes the size by `delta` within the limits; nothing at a limit.
    void adjustFontSize(double delta);
    // Ctrl with "=", "+" or "-": handled and true; any other key false.
    bool handleFontSizeKey(QKeyEvent* event);
    // The current scheme's theme file scaled to the size; nothing when the
    // file cannot be read or written (the theme in force then stays).
    std::optional<EditorTheme> makeScaledTheme();

signals:
    void themeChanged();

private:
    static std::optional<double> fontSizeDelta(const QKeyEvent& event);
    QString themeName() const;
    // "" when the folder has no such theme.
    QString themePath(const QString& name) const;
    void setCustomTheme(const EditorTheme& theme, bool scaledCopy);

    UserDefaults& m_defaults;
    const QString m_themeFolder;
    double m_fontSize;
    QString m_themeIdentifier = QStringLiteral("my-custom-theme-light");
    EditorTheme m_customTheme;
    QString m_scaledFile;
    bool m_dark = false;
};
