/*
 * Opens windows over the list in answer to the editor's signals and reports their closing back to
 * it. The current alert and sheet are each held in a `QPointer`, which turns null once the dialog
 * is destroyed. A closing dialog is reported only while it is still the current one, so a replaced
 * dialog can't reset the state of its successor.
 */
#include "MeetingsListDialogs.h"

#include "DeleteConfirmationAlert.h"
#include "MeetingsListEditor.h"
#include "MeetingsStyle.h"
#include "RenameMeetingView.h"
#include "RowActionsMenu.h"
#include "store/Note.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

MeetingsListDialogs::MeetingsListDialogs(MeetingsListEditor& editor, QWidget& list)
    : QObject(&list), m_editor(editor), m_list(list) {
    connect(&m_editor, &MeetingsListEditor::deleteConfirmationRequested, this,
            &MeetingsListDialogs::presentDeleteConfirmation);
    connect(&m_editor, &MeetingsListEditor::meetingIDToRenameChanged, this, &MeetingsListDialogs::presentRenameSheet);
}

void MeetingsListDialogs::showRowActions(const QUuid& id, const QPoint& globalPosition, bool byKeyboard) {
    // Fixed when the menu opens: Delete acts on these ids even if the selection changes meanwhile.
    const auto targets = m_editor.actionTargetIDs(id);
    auto* menu = new RowActionsMenu(
        targets.size() == 1, m_editor.deleteLabel(id), [this, id] { m_editor.setMeetingIDToRename(id); },
        [this, targets] { m_editor.requestDelete(targets); }, &m_list);
    menu->setObjectName(QStringLiteral("rowActionsMenu"));
    menu->popup(globalPosition);
    if (byKeyboard)
        menu->setActiveAction(menu->actions().constFirst());
}

void MeetingsListDialogs::presentDeleteConfirmation() {
    if (m_deleteAlert)
        m_deleteAlert->deleteLater();
    auto* alert = new DeleteConfirmationAlert(m_editor.pendingDeletionIDs().size(), &m_list);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert->deleteButton(), &QAbstractButton::clicked, &m_editor, &MeetingsListEditor::performDelete);
    connect(alert, &QDialog::finished, this, [this, alert] {
        if (m_deleteAlert == alert)
            m_editor.deleteConfirmationClosed();
    });
    m_deleteAlert = alert;
    alert->open();
}

void MeetingsListDialogs::dismissDeleteConfirmation() {
    // Told directly, so the editor hears it even without an alert; closing a visible one reports
    // again through `finished`.
    m_editor.deleteConfirmationClosed();
    if (m_deleteAlert)
        m_deleteAlert->close();
}

// Runs on each change of the id, also to none, which just closes the sheet.
void MeetingsListDialogs::presentRenameSheet() {
    if (m_renameSheet) {
        auto* sheet = m_renameSheet.data();
        // Cleared before closing: otherwise `finished` would find the sheet current and reset the
        // id, losing a newly requested one before it is read below.
        m_renameSheet.clear();
        sheet->close();
        sheet->deleteLater();
    }
    const auto id = m_editor.meetingIDToRename();
    if (!id)
        return;
    QDialog* sheet = nullptr;
    if (const auto note = m_editor.meeting(*id)) {
        sheet = new RenameMeetingView(
            *note, [this, note = *note](const QString& title) { m_editor.applyRename(title, note); }, &m_list);
    } else {
        sheet = new QDialog(&m_list);
        sheet->setObjectName(QStringLiteral("renameMeetingView"));
        sheet->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(sheet);
        auto* text = new QLabel(QStringLiteral("Unable to load meeting details"), sheet);
        text->setFont(MeetingsStyle::font(14));
        layout->addWidget(text, 0, Qt::AlignCenter);
        // Resetting the id runs this method again, which closes the sheet. With the sheet as
        // context, the timer dies with it if the user closes it sooner.
        QTimer::singleShot(500, sheet, [this] { m_editor.setMeetingIDToRename(std::nullopt); });
    }
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_renameSheet == sheet)
            m_editor.setMeetingIDToRename(std::nullopt);
    });
    m_renameSheet = sheet;
    sheet->open();
}
