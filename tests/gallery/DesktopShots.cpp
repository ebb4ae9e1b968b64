/*
 * Builds gallery pictures of the update dialog for three outcomes: an update to download, a failed
 * check, and a copy managed by a package. One helper fills in the outcome and makes the dialog,
 * and the entries differ only in kind, text and size. No update check is run, as the outcome is
 * made up here.
 */
#include "Gallery.h"

#include "ui/shell/UpdateCheckDialog.h"
#include "updates/UpdateCheckOutcome.h"

namespace {

std::unique_ptr<QWidget> updateDialog(UpdateCheckOutcome::Kind kind, const QString& message,
                                      const QString& notes = {}) {
    UpdateCheckOutcome outcome;
    outcome.kind = kind;
    outcome.message = message;
    outcome.releaseNotes = notes;
    // The same address is set for every kind, including those with nothing to download.
    outcome.downloadURL = QUrl(QStringLiteral("https://downloads.example.org/brindlequorum_0.2_amd64.deb"));
    // The callback stands in for opening the link and just reports success, so nothing is
    // launched.
    auto dialog = std::make_unique<UpdateCheckDialog>(outcome, [](const QUrl&) { return true; });
    // The returned pointer owns the dialog. If the dialog deleted itself on closing, it would be
    // freed twice.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog;
}

std::vector<GalleryShot> shots() {
    using Kind = UpdateCheckOutcome::Kind;
    return {
        {QStringLiteral("update-available"),
         [] {
             return updateDialog(
                 Kind::updateAvailable, QStringLiteral("BrindleQuorum 0.2 is available. You have 0.1."),
                 QStringLiteral("- Search finds words in AI notes faster.\n- The tray menu says when "
                                "you last checked for updates.\n- <b>Tags</b> stay as they are."));
         },
         QSize(480, 320)},
        {QStringLiteral("update-failed"),
         [] {
             // No notes are passed, so the outcome carries an empty string for them.
             return updateDialog(
                 Kind::failed, QStringLiteral("The update server did not answer in time. Try again later."));
         },
         QSize(480, 160)},
        {QStringLiteral("update-from-package"),
         [] {
             return updateDialog(
                 Kind::managedByPackage,
                 QStringLiteral("This copy of BrindleQuorum gets its updates from the package it was "
                                "installed with. Use your system's package manager to update it."));
         },
         QSize(480, 180)},
    };
}

} // namespace

BQ_GALLERY_SHOTS(shots);
