/*
 * Turns the outcome of an update check into a small non-modal window. present closes the dialog
 * still open, builds a new one from the outcome and remembers it in openDialog. The constructor
 * takes headline, notes and buttons from the outcome and copies what it needs later. Each button
 * ends in close, which also deletes the dialog, so a caller that keeps the returned pointer needs
 * a guarded one.
 */
#include "UpdateCheckDialog.h"

#include "updates/UpdateCheckOutcome.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString headline(UpdateCheckOutcome::Kind kind) {
    switch (kind) {
    case UpdateCheckOutcome::Kind::updateAvailable:
        return QStringLiteral("A new version of BrindleQuorum is available");
    case UpdateCheckOutcome::Kind::upToDate:
        return QStringLiteral("You're up to date");
    case UpdateCheckOutcome::Kind::failed:
        return QStringLiteral("Could not check for updates");
    case UpdateCheckOutcome::Kind::managedByPackage:
        return QStringLiteral("Updates come with your package");
    }
    // Reached only for a value outside the enumeration; without a default case the compiler can
    // warn about a Kind that has no headline.
    return {};
}

// PlainText keeps QLabel from detecting markup, so tags in a message are shown as typed and not
// rendered.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A QPointer turns null by itself once its dialog is destroyed, so present never closes a dialog
// that is already gone.
QPointer<UpdateCheckDialog>& openDialog() {
    static QPointer<UpdateCheckDialog> dialog;
    return dialog;
}

} // namespace

UpdateCheckDialog::URLOpener UpdateCheckDialog::defaultOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

UpdateCheckDialog* UpdateCheckDialog::present(const UpdateCheckOutcome& outcome, QWidget* parent,
                                              URLOpener openURL) {
    if (QPointer<UpdateCheckDialog>& previous = openDialog())
        previous->close();
    auto* dialog = new UpdateCheckDialog(outcome, std::move(openURL), parent);
    openDialog() = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

UpdateCheckDialog::UpdateCheckDialog(const UpdateCheckOutcome& outcome, URLOpener openURL, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("UpdateCheckDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Software Update"));
    setMinimumWidth(420);

    auto* layout = new QVBoxLayout(this);
    QLabel* title = plainLabel(headline(outcome.kind), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(plainLabel(outcome.message, this));

    if (!outcome.releaseNotes.isEmpty()) {
        auto* notes = new QPlainTextEdit(outcome.releaseNotes, this);
        notes->setObjectName(QStringLiteral("releaseNotes"));
        notes->setAccessibleName(QStringLiteral("Release notes"));
        notes->setReadOnly(true);
        notes->setMinimumHeight(140);
        layout->addWidget(notes, 1);
    } else {
        // The stretch takes the place of the notes and keeps the buttons at the bottom when the
        // window grows.
        layout->addStretch(1);
    }

    auto* buttons = new QDialogButtonBox(this);
    if (outcome.kind == UpdateCheckOutcome::Kind::updateAvailable) {
        QPushButton* download = buttons->addButton(QStringLiteral("Download"), QDialogButtonBox::AcceptRole);
        download->setDefault(true);
        buttons->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole);
        // The lambda holds its own address and opener, because the outcome may be gone by the time
        // the button is clicked.
        connect(download, &QPushButton::clicked, this,
                [this, url = outcome.downloadURL, openURL = std::move(openURL)] {
                    openURL(url);
                    close();
                });
    } else {
        buttons->addButton(QDialogButtonBox::Ok);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::close);
    }
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
}
