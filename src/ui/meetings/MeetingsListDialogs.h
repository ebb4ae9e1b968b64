#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>

class MeetingsListEditor;
class QPoint;
class QWidget;

// The meetings list's dialogs: a row's actions menu, the delete confirmation
// alert and the rename sheet, each shown over the list when its editor asks for
// it and reported back to the editor when it closes.
//
// Main thread only.
class MeetingsListDialogs : public QObject {
    Q_OBJECT
public:
    MeetingsListDialogs(MeetingsListEditor& editor, QWidget& list);

    // Opened by a key, the menu starts with its first item highlighted.
    void showRowActions(const QUuid& id, const QPoint& globalPosition, bool byKeyboard = false);
    // Closes the alert, as confirming it does.
    void dismissDeleteConfirmation();
    QWidget* deleteAlert() const { return m_deleteAlert; }
    QWidget* renameSheet() const { return m_renameSheet; }

private:
    void presentDeleteConfirmation();
    void presentRenameSheet();

    MeetingsListEditor& m_editor;
    QWidget& m_list;
    QPointer<QWidget> m_deleteAlert;
    QPointer<QWidget> m_renameSheet;
};
