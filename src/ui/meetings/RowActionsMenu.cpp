/*
 * Builds a short popup menu whose entries forward to the callbacks given by the caller, with
 * Rename left out when it does not apply.
 */
#include "RowActionsMenu.h"

#include "MeetingsStyle.h"
#include "ui/components/Color.h"

RowActionsMenu::RowActionsMenu(bool canRename, const QString& deleteLabel, std::function<void()> onRename,
                               std::function<void()> onDelete, QWidget* parent)
    : QMenu(parent) {
    // The menu deletes itself on closing, so it must be created with new and not used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    const QSize iconSize(16, 16);
    if (canRename) {
        auto* rename = addAction(
            QIcon(MeetingsStyle::symbol(QStringLiteral("pencil"), iconSize, Color::primaryText(), devicePixelRatioF())),
            QStringLiteral("Rename"));
        // The callback is copied into the connection and must not be empty.
        connect(rename, &QAction::triggered, this, [onRename] { onRename(); });
    }
    auto* remove = addAction(
        QIcon(MeetingsStyle::symbol(QStringLiteral("trash"), iconSize, Color::error(), devicePixelRatioF())),
        deleteLabel);
    connect(remove, &QAction::triggered, this, [onDelete] { onDelete(); });
}
