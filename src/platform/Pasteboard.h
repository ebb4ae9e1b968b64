#pragma once

#include <QString>

// The desktop's clipboard as the screens use it: cleared, then given one plain
// text. The general pasteboard is the application's clipboard (QClipboard).
//
// Main thread only, and only while a QGuiApplication exists.
class Pasteboard {
public:
    static Pasteboard& general();

    // Drops whatever the clipboard held, text or not.
    void clearContents();
    // Puts `text` on the clipboard as its one plain-text value.
    void setString(const QString& text);
    // The clipboard's plain text ("" when it holds none).
    QString string() const;
};
