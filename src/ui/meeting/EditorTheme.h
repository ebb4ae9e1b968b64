#pragma once

#include "MarkdownSpans.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QTextCharFormat>

// A notes-editor theme read from a JSON file:
//
//   { "editor": { "text": "#1D1D1F", "selection": "#B4D5FE" },
//     "styles": { "body": { "size": 15, "color": "#1D1D1F" },
//                 "heading1": { "size": 26, "weight": "bold" }, ... } }
//
// One style per Markdown element, named as MarkdownSpans::styleName names it,
// plus "body" for the text around them. A style may carry "size" (pixels),
// "color", "background", "weight" ("regular", "medium", "semibold", "bold"),
// "italic", "underline", "strikethrough" and "monospace". A file that is
// missing or unreadable gives the plain theme: the editor's default look.
class EditorTheme {
public:
    EditorTheme() = default;
    static EditorTheme fromFile(const QString& path);

    // The file it was read from ("" for the plain theme built from an empty path).
    QString path() const { return m_path; }
    bool isPlain() const { return m_plain; }

    // The body text's size in pixels; 0 when the theme sets none.
    double bodySize() const { return m_bodySize; }
    QColor textColor() const { return m_textColor; }
    QColor selectionColor() const { return m_selectionColor; }
    // The element's look, to merge over the body's; empty when the theme has no such style.
    QTextCharFormat format(MarkdownElement element) const { return m_formats.value(int(element)); }

private:
    QString m_path;
    bool m_plain = true;
    double m_bodySize = 0;
    QColor m_textColor;
    QColor m_selectionColor;
    QHash<int, QTextCharFormat> m_formats; // by MarkdownElement
};
