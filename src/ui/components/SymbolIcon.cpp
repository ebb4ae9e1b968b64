/*
 * Turns a symbol name into an icon painted in a single colour. The name is looked up in a table,
 * the result is loaded from the icon theme or from the program's resources, and the icon found is
 * wrapped in an engine that keeps its shape and replaces its colours. The colour is worked out at
 * each paint or pixmap request, not when the icon is made. Theme lookups rely on the search paths
 * and fallback theme set at start-up.
 */
#include "SymbolIcon.h"

#include "Color.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStandardPaths>

#include <optional>

namespace {
// Our own drawings, for the symbols whose meaning no freedesktop icon carries.
const QString ownDrawings = QStringLiteral(":/symbols/");

// Symbol name -> freedesktop icon name (Adwaita's symbolic set covers each), or
// the resource path of our own drawing.
const QHash<QString, QString>& table() {
    // Built on the first call and shared afterwards. Several symbols may lead to one icon, as mic
    // and mic.fill do, so the mapping can't be turned round to find a symbol from its icon. A
    // value that starts with ownDrawings is a resource path; the others are theme names.
    static const QHash<QString, QString> names{
        {QStringLiteral("waveform"), ownDrawings + QStringLiteral("waveform.svg")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("dialog-error-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("system-search-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("record.circle"), QStringLiteral("media-record-symbolic")},
        {QStringLiteral("waveform.and.mic"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("mic.slash.fill"), QStringLiteral("microphone-disabled-symbolic")},
        {QStringLiteral("sparkles"), ownDrawings + QStringLiteral("sparkles.svg")},
        {QStringLiteral("text.bubble"), QStringLiteral("user-available-symbolic")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("preferences-other-symbolic")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous-symbolic")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("pan-down-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar-symbolic")},
        {QStringLiteral("clock"), QStringLiteral("preferences-system-time-symbolic")},
        {QStringLiteral("key.fill"), QStringLiteral("dialog-password-symbolic")},
        {QStringLiteral("lock.fill"), QStringLiteral("changes-prevent-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("text.quote"), QStringLiteral("format-justify-left-symbolic")},
        {QStringLiteral("note.text"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("folder-download-symbolic")},
        {QStringLiteral("captions.bubble"), QStringLiteral("media-view-subtitles-symbolic")},
        {QStringLiteral("arrow.up.forward.app"), QStringLiteral("send-to-symbolic")},
        {QStringLiteral("doc.text"), QStringLiteral("x-office-document-symbolic")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("waveform.circle.fill"), ownDrawings + QStringLiteral("waveform.circle.fill.svg")},
        {QStringLiteral("captions.bubble.fill"), QStringLiteral("media-view-subtitles-symbolic")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("emblem-synchronizing-symbolic")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checkmark.shield"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("checkmark.shield.fill"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("mic"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("speaker.wave.2"), QStringLiteral("audio-speakers-symbolic")},
        {QStringLiteral("key.horizontal.fill"), QStringLiteral("dialog-password-symbolic")},
        {QStringLiteral("apple.logo"), QStringLiteral("applications-science-symbolic")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("computer-symbolic")},
        {QStringLiteral("cpu"), QStringLiteral("application-x-firmware-symbolic")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("square.stack.3d.up.fill"), QStringLiteral("view-paged-symbolic")},
        {QStringLiteral("network"), QStringLiteral("network-workgroup-symbolic")},
        {QStringLiteral("dollarsign.circle.fill"), QStringLiteral("auth-smartcard-symbolic")},
        {QStringLiteral("arrow.up.forward.app.fill"), QStringLiteral("send-to-symbolic")},
        {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), QStringLiteral("media-playlist-repeat-symbolic")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("folder-download-symbolic")},
        {QStringLiteral("hourglass.circle.fill"), QStringLiteral("content-loading-symbolic")},
        {QStringLiteral("internaldrive.fill"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("icloud.and.arrow.down.fill"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("icloud.and.arrow.down"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("bolt.fill"), QStringLiteral("thunderbolt-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("pencil.circle.fill"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("mic.slash"), QStringLiteral("microphone-disabled-symbolic")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("star-new-symbolic")},
    };
    return names;
}
// Draws a theme icon in one colour: the icon's shape filled with the colour
// the mode asks for, chosen when it is painted.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QIcon base, std::optional<QColor> color) : m_base(std::move(base)), m_color(color) {}

    // The rectangle is in logical units, so the pixmap is asked for in device pixels and then
    // marked with the ratio: a 16 by 16 rectangle at ratio 2 asks for 32 by 32, which keeps the
    // icon sharp. Drawing into the rectangle scales a pixmap that came back in another size. A
    // painter without a device counts as ratio 1.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = tinted(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

    // There is no painter here to ask for a pixel ratio, so the size is used as given.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return tinted(size, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_base.actualSize(size, mode, state);
    }

    // QIcon clones its engine when a shared icon is about to be changed, so the copy needs both
    // the base and the colour.
    QIconEngine* clone() const override { return new SymbolIconEngine(m_base, m_color); }
    QString key() const override { return QStringLiteral("SymbolIconEngine"); }
    bool isNull() override { return m_base.isNull(); }

private:
    // Disabled is tested first, so it also changes a fixed colour, which is then used at 0.4
    // opacity. White for a selected icon applies just to icons without a fixed colour: a red one
    // stays red when selected. Active has no case of its own and is treated as Normal.
    QColor colorFor(QIcon::Mode mode) const {
        if (mode == QIcon::Disabled)
            return m_color ? Color::withOpacity(*m_color, 0.4) : Color::secondaryText();
        if (mode == QIcon::Selected && !m_color)
            return Qt::white;
        return m_color.value_or(Color::primaryText());
    }

    QPixmap tinted(const QSize& size, QIcon::Mode mode, QIcon::State state) const {
        // The base is asked for in Normal mode whatever the mode, or the disabled look made by Qt
        // would be added to the colour chosen here.
        QPixmap shape = m_base.pixmap(size, QIcon::Normal, state);
        if (shape.isNull())
            return shape;
        QPainter painter(&shape);
        // SourceIn keeps the shape's transparency and takes the colour from the fill: a clear
        // pixel stays clear, and a half-covered edge pixel gets the colour at half strength. With
        // a colour of opacity 0.4 that edge ends at 0.2.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shape.rect(), colorFor(mode));
        return shape;
    }

    QIcon m_base;
    std::optional<QColor> m_color;
};

QIcon tintedSymbol(const QString& name, std::optional<QColor> color) {
    // An unknown name gives an empty string here, which becomes a null icon instead of a theme
    // lookup with no name.
    const QString source = table().value(name);
    if (source.isEmpty())
        return {};
    // The prefix tells a resource file from a theme name, since the two are loaded by different
    // calls.
    QIcon base = source.startsWith(ownDrawings) ? QIcon(source) : QIcon::fromTheme(source);
    if (base.isNull())
        return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(std::move(base), color));
}
} // namespace

namespace SymbolIcon {
// An unknown name needs no test of its own: its lookup is already empty and fails the prefix
// check. So plus gives list-add-symbolic, while sparkles gives an empty string.
QString themeName(const QString& symbol) {
    const QString source = table().value(symbol);
    return source.startsWith(ownDrawings) ? QString() : source;
}

QStringList all() {
    // A hash has no fixed key order, so the names are sorted to give the same list on each run.
    QStringList symbols = table().keys();
    symbols.sort();
    return symbols;
}

QIcon named(const QString& symbol) {
    return tintedSymbol(symbol, std::nullopt);
}

QIcon named(const QString& symbol, const QColor& color) {
    return tintedSymbol(symbol, color);
}

// Folders are added behind the paths Qt already has, so those keep their precedence, and a folder
// already listed is not added twice. The fallback theme serves icons the current theme lacks. A
// current theme with a name other than hicolor stays as it was set.
void installFallbackTheme() {
    // Some platforms (offscreen among them) search no system folder for themes.
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory))
        if (!searchPaths.contains(folder))
            searchPaths.append(folder);
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // Without a desktop session Qt knows no theme at all; then the installed one is the theme.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}
} // namespace SymbolIcon
