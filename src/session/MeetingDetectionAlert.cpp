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
    QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, completion](QAbstractButton* button) {
        completion(int(buttons.indexOf(button)));
    });
    box->show();
}
