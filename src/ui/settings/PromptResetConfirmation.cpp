/*
 * Builds a two-button warning whose click handler does the one write to the defaults. Nothing is
 * returned about the choice; callers notice a reset through the stored value.
 */
#include "PromptResetConfirmation.h"

#include "platform/UserDefaults.h"
#include "store/Note.h"

#include <QMessageBox>
#include <QPushButton>

namespace PromptResetConfirmation {

// `defaults` is captured by reference and must outlive the alert. With a null parent the caller
// also has to delete the alert.
QMessageBox* make(UserDefaults& defaults, QWidget* parent) {
    auto* alert = new QMessageBox(parent);
    alert->setObjectName(QStringLiteral("promptResetConfirmation"));
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Reset Prompt"));
    alert->setTextFormat(Qt::PlainText);
    alert->setText(QStringLiteral("Reset Prompt"));
    alert->setInformativeText(QStringLiteral("This restores the built-in summary prompt."));
    // The alert sizes itself after its short title; its sentence would wrap after two words.
    alert->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { font-weight: bold; } QLabel#qt_msgbox_informativelabel { min-width: 280px; }"));
    auto* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    auto* reset = alert->addButton(QStringLiteral("Reset"), QMessageBox::DestructiveRole);
    reset->setObjectName(QStringLiteral("resetButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Return and Escape both land on Cancel, so the prompt is reset only by choosing that button
    // deliberately.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // Emitted for either button, so the pointer is compared. The alert is the connection's
    // context, which ends the handler with it.
    QObject::connect(alert, &QMessageBox::buttonClicked, alert, [&defaults, reset](QAbstractButton* button) {
        if (button == reset)
            defaults.set(summaryPromptTemplateKey, QString());
    });
    return alert;
}

} // namespace PromptResetConfirmation
