/*
 * Shows an alert in a message box that deletes itself on closing, and reports the answer to the
 * completion as an index into the alert's button list.
 */
#include "MeetingDetectionAlertDialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace MeetingDetectionAlertDialog {

void present(const MeetingDetectionAlert& alert, const MeetingDetectionAlert::Completion& completion) {
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    QList<QAbstractButton*> buttons;
    // The list keeps the order of the titles, so a position in it is the index reported.
    for (const auto& title : alert.buttons)
        buttons << box->addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (!buttons.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    // finished also comes when the window is closed, which counts as the last button.
    QObject::connect(box, &QDialog::finished, box, [box, buttons, completion] {
        // With three buttons, a clicked button outside the list gives -1 and is reported as 2.
        const auto chosen = buttons.indexOf(box->clickedButton());
        completion(chosen < 0 ? int(buttons.size()) - 1 : int(chosen));
    });
    box->show();
}

} // namespace MeetingDetectionAlertDialog
