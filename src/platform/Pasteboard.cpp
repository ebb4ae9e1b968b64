#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

Pasteboard& Pasteboard::general() {
    static Pasteboard instance;
    return instance;
}

void Pasteboard::clearContents() {
    QGuiApplication::clipboard()->clear();
}

void Pasteboard::setString(const QString& text) {
    // One plain-text value only: no HTML or other flavours for a receiver to prefer.
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

QString Pasteboard::string() const {
    return QGuiApplication::clipboard()->text();
}
