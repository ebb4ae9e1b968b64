/*
 * Chooses the theme file for light or dark and shows it at the user's font size. A scheme switch
 * loads the file and, for a size other than the default, replaces it with a scaled copy; a size
 * change stores the size and scales the current scheme's file again. Both paths put the theme in
 * force through setCustomTheme, which owns the temporary copy, then take a fresh identifier and
 * emit themeChanged.
 */
#include "EditorThemeController.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QUuid>

#include <cmath>

// Registers the themes compiled into this library; a static library's
// resources are not registered on their own. Outside any namespace, as Qt asks.
static void registerThemeResources() {
    Q_INIT_RESOURCE(editor_themes);
}

namespace {
const QString fontSizeKey = QStringLiteral("editor.fontSize");
const QString lightThemeName = QStringLiteral("my-custom-theme-light");
const QString darkThemeName = QStringLiteral("my-custom-theme");
// A style of this size is shown at exactly the font size.
constexpr double baseSize = 15;

QString freshUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// NaN, infinity, zero and negative values all fall back to the default size.
double storedFontSize(const UserDefaults& defaults) {
    const double stored = defaults.doubleValue(fontSizeKey);
    return std::isfinite(stored) && stored > 0 ? stored : EditorThemeController::defaultFontSize;
}
} // namespace

// Loads the light theme at the file's own sizes and emits nothing; the stored font size takes
// effect with the first applyColorSchemeTheme or adjustFontSize. The defaults are held by
// reference and must outlive the controller.
EditorThemeController::EditorThemeController(UserDefaults& defaults, QString themeFolder, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_themeFolder(std::move(themeFolder)),
      m_fontSize(storedFontSize(defaults)) {
    // Must come before the first themePath call, or a theme folder inside the resources would seem
    // to have no files.
    registerThemeResources();
    m_customTheme = EditorTheme::fromFile(themePath(lightThemeName));
}

EditorThemeController::~EditorThemeController() {
    if (!m_scaledFile.isEmpty())
        QFile::remove(m_scaledFile);
}

QString EditorThemeController::themeName() const {
    return m_dark ? darkThemeName : lightThemeName;
}

QString EditorThemeController::themePath(const QString& name) const {
    const QString path = QDir(m_themeFolder).filePath(name + QStringLiteral(".json"));
    return QFile::exists(path) ? path : QString();
}

void EditorThemeController::applyColorSchemeTheme(bool dark) {
    m_dark = dark;
    // The UUID makes the identifier differ even when the same scheme is applied twice.
    m_themeIdentifier = themeName() + QLatin1Char('-') + freshUuid();
    // Without a file for this scheme the theme in force stays, though the identifier and the
    // signal still go out.
    if (const QString path = themePath(themeName()); !path.isEmpty()) {
        // Put in force unscaled first, so that a failed scaling still leaves the right scheme on
        // show.
        setCustomTheme(EditorTheme::fromFile(path), false);
        if (m_fontSize != defaultFontSize)
            if (auto scaled = makeScaledTheme())
                setCustomTheme(*scaled, true);
    }
    emit themeChanged();
}

void EditorThemeController::adjustFontSize(double delta) {
    // From 31 a step of 2 stops at 32; the next step gives 32 again and returns before anything is
    // stored or emitted.
    const double size = std::max(minFontSize, std::min(m_fontSize + delta, maxFontSize));
    if (size == m_fontSize)
        return;
    // makeScaledTheme reads m_fontSize, so the new size has to be set before it is called.
    m_fontSize = size;
    m_defaults.set(fontSizeKey, size);
    if (auto scaled = makeScaledTheme())
        setCustomTheme(*scaled, true);
    m_themeIdentifier = QStringLiteral("custom-theme-") + freshUuid();
    emit themeChanged();
}

std::optional<double> EditorThemeController::fontSizeDelta(const QKeyEvent& event) {
    // Other modifiers may be held as well, since "+" needs Shift on many keyboards.
    if (!(event.modifiers() & Qt::ControlModifier))
        return std::nullopt;
    switch (event.key()) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 2.0;
    case Qt::Key_Minus:
        return -2.0;
    default:
        return std::nullopt;
    }
}

bool EditorThemeController::handleFontSizeKey(QKeyEvent* event) {
    const auto delta = fontSizeDelta(*event);
    if (!delta)
        return false;
    // The shortcut check that comes first is claimed too, so no menu shortcut takes the key.
    if (event->type() == QEvent::KeyPress)
        adjustFontSize(*delta);
    event->accept();
    return true;
}

std::optional<EditorTheme> EditorThemeController::makeScaledTheme() {
    QFile source(themePath(themeName()));
    if (source.fileName().isEmpty() || !source.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(source.readAll());
    QJsonObject root = document.object();
    if (!document.isObject() || root.isEmpty() || !root.value(QStringLiteral("styles")).isObject())
        return std::nullopt;
    // At size 18 the factor is 1.2: a body of 15 becomes 18, and a heading of 26 becomes 31.2,
    // which EditorTheme rounds to 31 pixels.
    const double factor = m_fontSize / baseSize;
    QJsonObject styles = root.value(QStringLiteral("styles")).toObject();
    for (auto it = styles.begin(); it != styles.end(); ++it) {
        // Entries that are not objects, and styles without a numeric size, go into the copy
        // unchanged.
        if (!it->isObject())
            continue;
        QJsonObject style = it->toObject();
        const QJsonValue size = style.value(QStringLiteral("size"));
        if (!size.isDouble())
            continue;
        style.insert(QStringLiteral("size"), factor * size.toDouble());
        *it = style;
    }
    root.insert(QStringLiteral("styles"), styles);
    // Each copy gets its own name, so the one in force stays intact until setCustomTheme replaces
    // it.
    const QString path =
        QDir(QDir::tempPath()).filePath(QStringLiteral("adjusted-theme-%1.json").arg(freshUuid()));
    QFile target(path);
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // A short write counts as a failure too, and the partial file is removed.
    if (!target.open(QIODevice::WriteOnly) || target.write(json) != json.size()) {
        target.close();
        QFile::remove(path);
        return std::nullopt;
    }
    // Closing writes out the buffered data, which fromFile is about to read back by path.
    target.close();
    // The new file is deleted by the controller only if this theme is passed to setCustomTheme as
    // a scaled copy.
    return EditorTheme::fromFile(path);
}

void EditorThemeController::setCustomTheme(const EditorTheme& theme, bool scaledCopy) {
    // The path is compared so that setting the copy in force once more does not delete its own
    // file.
    if (!m_scaledFile.isEmpty() && theme.path() != m_scaledFile) {
        QFile::remove(m_scaledFile);
        m_scaledFile.clear();
    }
    if (scaledCopy)
        m_scaledFile = theme.path();
    m_customTheme = theme;
}
