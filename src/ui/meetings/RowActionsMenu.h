#pragma once

#include <QMenu>

#include <functional>

// The actions of one meeting row, shown from its ellipsis button and as its
// context menu: "Rename" (only when a single meeting is the target), then the
// destructive Delete item titled with the row's delete label.
class RowActionsMenu : public QMenu {
    Q_OBJECT
public:
    RowActionsMenu(bool canRename, const QString& deleteLabel, std::function<void()> onRename,
                   std::function<void()> onDelete, QWidget* parent = nullptr);
};
