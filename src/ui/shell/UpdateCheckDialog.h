#pragma once

#include <QDialog>

#include <functional>

class QUrl;
struct UpdateCheckOutcome;

// Tells the user what an update check found, without holding up the window:
// the newer version with its release notes and a button that opens the
// download address in the browser, or that this version is the newest, or why
// the check failed. Everything in it is plain text. One at a time: a new outcome
// replaces the dialog that is open.
//
// Main thread only.
class UpdateCheckDialog : public QDialog {
    Q_OBJECT
public:
    using URLOpener = std::function<bool(const QUrl&)>;

    // Shows the outcome beside `parent` and returns at once.
    static UpdateCheckDialog* present(const UpdateCheckOutcome& outcome, QWidget* parent,
                                      URLOpener openURL = defaultOpener());
    static URLOpener defaultOpener();

    UpdateCheckDialog(const UpdateCheckOutcome& outcome, URLOpener openURL, QWidget* parent = nullptr);
};
