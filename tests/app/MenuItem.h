#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

// The item of the window's menus with this text (without its & marks), or null.
inline QAction* menuItem(const QMainWindow& window, const QString& text) {
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            for (QAction* item : menu->menu()->actions())
                if (QString(item->text()).remove(u'&') == text)
                    return item;
    return nullptr;
}
