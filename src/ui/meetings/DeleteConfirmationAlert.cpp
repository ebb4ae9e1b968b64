#include "DeleteConfirmationAlert.h"

#include <QPushButton>

DeleteConfirmationAlert::DeleteConfirmationAlert(qsizetype count, QWidget* parent) : QMessageBox(parent) {
    setObjectName(QStringLiteral("deleteConfirmation"));
    setIcon(QMessageBox::Warning);
    setWindowTitle(title(count));
    setTextFormat(Qt::PlainText);
    setText(title(count));
    setInformativeText(message(count));
    auto* cancel = addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    auto* remove = addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    // Return confirms, so Delete is drawn as the default; a button the keyboard
    // moves to becomes the default while it has the focus, as in any dialog.
    setDefaultButton(remove);
    setEscapeButton(cancel);
    // Room for the question on two or three lines rather than five.
    setStyleSheet(QStringLiteral("QLabel#qt_msgbox_informativelabel { min-width: 300px; }"));
    m_delete = remove;
}

QString DeleteConfirmationAlert::title(qsizetype count) {
    return count == 1 ? QStringLiteral("Delete Meeting") : QStringLiteral("Delete %1 Meetings").arg(count);
}

QString DeleteConfirmationAlert::message(qsizetype count) {
    if (count == 1)
        return QStringLiteral("Are you sure you want to delete this meeting? This action cannot be undone.");
    return QStringLiteral("Are you sure you want to delete these %1 meetings? This action cannot be undone.")
        .arg(count);
}
