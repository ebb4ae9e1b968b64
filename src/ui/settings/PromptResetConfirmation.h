#pragma once

class QMessageBox;
class QWidget;
class UserDefaults;

// The "Reset Prompt" alert: "Reset" stores the empty prompt under
// summaryPromptTemplateKey, so the built-in one applies again; "Cancel" changes
// nothing. The alert is made, not shown: the caller opens it.
namespace PromptResetConfirmation {

QMessageBox* make(UserDefaults& defaults, QWidget* parent);

} // namespace PromptResetConfirmation
