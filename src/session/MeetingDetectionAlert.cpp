#include "MeetingDetectionAlert.h"

#include "platform/Log.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

void MeetingDetectionAlert::present(const MeetingDetectionAlert& alert, const Completion& completion) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        Log("MeetingDetection").info("alert not shown without a window: %s", qPrintable(alert.messageText));
        completion(int(alert.buttons.size()) - 1);
        return;
    }
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    QList<QAbstractButton*> buttons;
    for (const auto& title : alert.buttons)
        buttons << box->addButton(title,
                                  buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (!buttons.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    // finished also comes when the window is closed, which counts as the last button.
    QObject::connect(box, &QDialog::finished, box, [box, buttons, completion] {
        const auto chosen = buttons.indexOf(box->clickedButton());
        completion(chosen < 0 ? int(buttons.size()) - 1 : int(chosen));
    });
    box->show();
}
