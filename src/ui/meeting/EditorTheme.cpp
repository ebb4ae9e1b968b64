/*
 * Reads an editor theme from JSON into a text colour, a selection colour, a body size and one
 * character format per Markdown element. fromFile starts from a plain theme and fills it in only
 * once the file has given a non-empty JSON object. The helpers above it each turn one JSON value
 * into a Qt value and report a bad or absent one as "not set", so a faulty entry costs only itself
 * and not the rest of the theme.
 */
#include "EditorTheme.h"

#include <QFile>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// fromFile looks up styles for the elements in this list only; a new MarkdownElement needs an
// entry here before a theme can style it.
const MarkdownElement allElements[] = {
    MarkdownElement::heading1,   MarkdownElement::heading2,      MarkdownElement::heading3,
    MarkdownElement::heading4,   MarkdownElement::heading5,      MarkdownElement::heading6,
    MarkdownElement::emphasis,   MarkdownElement::strong,        MarkdownElement::code,
    MarkdownElement::codeBlock,  MarkdownElement::blockQuote,    MarkdownElement::listMarker,
    MarkdownElement::link,       MarkdownElement::image,         MarkdownElement::html,
    MarkdownElement::thematicBreak, MarkdownElement::syntax,
};

// Anything that is not a string reads as "" and ends up as an invalid colour, which callers take
// as "not set".
QColor colorOf(const QJsonValue& value) {
    const QColor color = QColor::fromString(value.toString());
    return color.isValid() ? color : QColor();
}

// A number is passed on as the weight itself, a string must be one of the four names, and anything
// else gives nothing.
std::optional<int> weightOf(const QJsonValue& value) {
    if (value.isDouble())
        return value.toInt();
    static const QHash<QString, int> weights{{QStringLiteral("regular"), QFont::Normal},
                                             {QStringLiteral("medium"), QFont::Medium},
                                             {QStringLiteral("semibold"), QFont::DemiBold},
                                             {QStringLiteral("bold"), QFont::Bold}};
    const auto found = weights.constFind(value.toString());
    return found == weights.constEnd() ? std::nullopt : std::optional(*found);
}

QTextCharFormat formatOf(const QJsonObject& style) {
    QTextCharFormat format;
    // Stored as whole pixels, at least 1: 19.5 becomes 20 and 0.3 becomes 1.
    if (const auto size = style.value(QStringLiteral("size")); size.isDouble() && size.toDouble() > 0)
        format.setProperty(QTextFormat::FontPixelSize, qMax(1, qRound(size.toDouble())));
    if (const QColor color = colorOf(style.value(QStringLiteral("color"))); color.isValid())
        format.setForeground(color);
    if (const QColor background = colorOf(style.value(QStringLiteral("background"))); background.isValid())
        format.setBackground(background);
    if (const auto weight = weightOf(style.value(QStringLiteral("weight"))))
        format.setFontWeight(*weight);
    // Tested by presence, not by value: an explicit false is stored in the format and so turns
    // italic off when merged over another one, while a missing key leaves the other's setting
    // alone.
    if (style.contains(QStringLiteral("italic")))
        format.setFontItalic(style.value(QStringLiteral("italic")).toBool());
    if (style.contains(QStringLiteral("underline")))
        format.setFontUnderline(style.value(QStringLiteral("underline")).toBool());
    if (style.contains(QStringLiteral("strikethrough")))
        format.setFontStrikeOut(style.value(QStringLiteral("strikethrough")).toBool());
    if (style.value(QStringLiteral("monospace")).toBool()) {
        format.setFontFamilies(QStringList{QStringLiteral("monospace")});
        format.setFontFixedPitch(true);
    }
    return format;
}

} // namespace

EditorTheme EditorTheme::fromFile(const QString& path) {
    EditorTheme theme;
    // Set before the file is tried, so a theme that stays plain because of an unreadable file
    // still tells its path.
    theme.m_path = path;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return theme;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    if (root.isEmpty())
        return theme;
    theme.m_plain = false;
    const QJsonObject editor = root.value(QStringLiteral("editor")).toObject();
    theme.m_textColor = colorOf(editor.value(QStringLiteral("text")));
    theme.m_selectionColor = colorOf(editor.value(QStringLiteral("selection")));
    const QJsonObject styles = root.value(QStringLiteral("styles")).toObject();
    const QJsonObject body = styles.value(QStringLiteral("body")).toObject();
    theme.m_bodySize = body.value(QStringLiteral("size")).toDouble();
    // The body style's colour wins over the editor's "text" colour, which holds only when the body
    // has no valid one.
    if (const QColor bodyColor = colorOf(body.value(QStringLiteral("color"))); bodyColor.isValid())
        theme.m_textColor = bodyColor;
    for (const auto element : allElements) {
        const auto style = styles.value(MarkdownSpans::styleName(element));
        if (style.isObject())
            theme.m_formats.insert(int(element), formatOf(style.toObject()));
    }
    return theme;
}
