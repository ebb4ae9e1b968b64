/*
 * Shows update outcomes in a real UpdateCheckDialog, clicks its buttons and checks what the user
 * would see. Outcomes are built by hand, so no updater or network takes part. A dialog is made by
 * present(), which gets a URL opener that records addresses in m_opened in place of a browser.
 * Dialogs delete themselves once answered, so the tests follow them with QPointer, and cleanup()
 * removes any that a failed test left open.
 */
#include "ui/shell/UpdateCheckDialog.h"

#include "updates/UpdateCheckOutcome.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using Kind = UpdateCheckOutcome::Kind;

// Lets a Kind travel in a QVariant, which the data table of otherOutcomesOnlyInform needs for its
// "kind" column.
Q_DECLARE_METATYPE(UpdateCheckOutcome::Kind)

class tst_UpdateCheckDialog : public QObject {
    Q_OBJECT
private:
    QList<QUrl> m_opened;

    // Captures this, so the dialog that holds it must not outlive the test object. Returning true
    // reports the address as opened.
    UpdateCheckDialog::URLOpener opener() {
        return [this](const QUrl& url) {
            m_opened << url;
            return true;
        };
    }

    static UpdateCheckOutcome newer() {
        UpdateCheckOutcome outcome;
        outcome.kind = Kind::updateAvailable;
        outcome.message = QStringLiteral("BrindleQuorum 2.0 is available. You have 1.0.");
        outcome.latestVersion = QStringLiteral("2.0");
        outcome.downloadURL = QUrl(QStringLiteral("https://downloads.example.org/bq-2.0.deb"));
        outcome.releaseNotes = QStringLiteral("<b>Faster</b> search");
        return outcome;
    }

    // Matches the exact label and gives null when there is none, which is how a test proves that a
    // button is absent.
    static QPushButton* button(QDialog* dialog, const QString& text) {
        for (auto* candidate : dialog->findChildren<QPushButton*>())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }

private slots:
    // Runs after a failed test too. A failed QVERIFY returns from the test early, so its dialog
    // may still be open and would otherwise reach the next test.
    void cleanup() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<UpdateCheckDialog*>(widget))
                delete widget;
        m_opened.clear();
    }

    void aNewerVersionOffersItsDownload() {
        UpdateCheckDialog* dialog = UpdateCheckDialog::present(newer(), nullptr, opener());
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        const auto labels = dialog->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
            return label->text() == QStringLiteral("BrindleQuorum 2.0 is available. You have 1.0.");
        }));
        // QLabel's default format guesses whether text is HTML. Plain text has to be set on each
        // label, or markup in a server's message would be rendered.
        for (QLabel* label : labels)
            QCOMPARE(label->textFormat(), Qt::PlainText);
        auto* notes = dialog->findChild<QPlainTextEdit*>(QStringLiteral("releaseNotes"));
        QVERIFY(notes && notes->isReadOnly());
        // Had the notes been loaded as HTML, this would read "Faster search", with the tags gone.
        QCOMPARE(notes->toPlainText(), QStringLiteral("<b>Faster</b> search"));

        QPointer<UpdateCheckDialog> watched(dialog);
        QPushButton* download = button(dialog, QStringLiteral("Download"));
        QVERIFY(download);
        QTest::mouseClick(download, Qt::LeftButton);
        QCOMPARE(m_opened, QList<QUrl>{QUrl("https://downloads.example.org/bq-2.0.deb")});
        // The dialog may go after the click returns, once the event loop runs, so this polls
        // rather than checks at once.
        QTRY_VERIFY(watched.isNull());
    }

    void laterOpensNothing() {
        UpdateCheckDialog* dialog = UpdateCheckDialog::present(newer(), nullptr, opener());
        QPointer<UpdateCheckDialog> watched(dialog);
        QTest::mouseClick(button(dialog, QStringLiteral("Later")), Qt::LeftButton);
        QTRY_VERIFY(watched.isNull());
        QVERIFY(m_opened.isEmpty());
    }

    void otherOutcomesOnlyInform_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("headline");
        QTest::newRow("up to date") << Kind::upToDate << "You're up to date";
        QTest::newRow("failed") << Kind::failed << "Could not check for updates";
        QTest::newRow("package") << Kind::managedByPackage << "Updates come with your package";
    }
    void otherOutcomesOnlyInform() {
        QFETCH(Kind, kind);
        QFETCH(QString, headline);
        UpdateCheckOutcome outcome;
        outcome.kind = kind;
        outcome.message = QStringLiteral("<i>said</i> by the server");
        UpdateCheckDialog* dialog = UpdateCheckDialog::present(outcome, nullptr, opener());
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        // Compares the whole list, so an extra label or a changed order fails as well. The tags
        // must come through as typed.
        QCOMPARE(texts, (QStringList{headline, "<i>said</i> by the server"}));
        QVERIFY(!button(dialog, QStringLiteral("Download")));
        QVERIFY(!dialog->findChild<QPlainTextEdit*>());
        QPointer<UpdateCheckDialog> watched(dialog);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        QTRY_VERIFY(watched.isNull());
    }

    void aNewOutcomeReplacesTheOpenDialog() {
        QPointer<UpdateCheckDialog> first(UpdateCheckDialog::present(newer(), nullptr, opener()));
        UpdateCheckOutcome failed;
        failed.message = QStringLiteral("The update server did not answer in time. Try again later.");
        UpdateCheckDialog* second = UpdateCheckDialog::present(failed, nullptr, opener());
        // The pointer turning null shows that the first dialog was destroyed, not just hidden.
        QTRY_VERIFY(first.isNull());
        QVERIFY(second->isVisible());
    }
};

QTEST_MAIN(tst_UpdateCheckDialog)
#include "tst_UpdateCheckDialog.moc"
