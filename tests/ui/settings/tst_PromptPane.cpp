/*
 * Types, deletes and clicks in the prompt editor and checks that the stored text, the shown text
 * and the status line agree. A blank stored prompt stands for the built-in one: the editor then
 * shows the built-in text while the settings keep the blank. Tests call show() first, which stores
 * a prompt before the pane appears, then act through typeAtEnd() or deleteEverything() and read
 * the result through stored(). Further tests cover the confirmation before a reset, the lock
 * during a recording and the columns of the placeholder grid.
 */
#include "ui/settings/PromptPane.h"

#include "ShownSettings.h"

#include "ai/StoredCredentials.h"
#include "platform/SettingsFileWriter.h"
#include "store/Note.h"
#include "ui/settings/PlaceholderGrid.h"
#include "ui/settings/SettingsLockNotice.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// The prompt pane in the settings screen, shown offscreen over a temporary
// settings file.
class tst_PromptPane : public QObject {
    Q_OBJECT
private:
    static inline const QString key = QStringLiteral("defaultSystemPrompt");
    ShownSettings m_screen;

    QPlainTextEdit* editor() { return m_screen.child<QPlainTextEdit>("promptEditor"); }
    QString status() { return m_screen.child<QLabel>("promptStatus")->text(); }
    // Builds a new UserDefaults over the testbed's file on each call, so the answer does not come
    // from the object the pane uses. An empty optional means the key is absent, which differs from
    // a stored empty text.
    std::optional<QString> stored() {
        return UserDefaults(SettingsFileWriter::shared(), m_screen.bed->defaults().filePath()).string(key);
    }

    // With std::nullopt the key stays unset, while an empty QString is stored as an empty text.
    void show(const std::optional<QString>& prompt) {
        m_screen.show(SettingsPane::prompt, [&](SettingsTestbed& bed) {
            if (prompt)
                bed.defaults().set(key, *prompt);
        });
    }

    // Keys go in at the cursor, so it is moved to the end first. runPostedWork() lets queued work
    // finish before the caller compares anything.
    void typeAtEnd(const QString& text) {
        editor()->setFocus();
        editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor(), text);
        runPostedWork();
    }

    // Selecting all and pressing Delete once empties the text in a single edit, as a user would.
    // The editor need not be empty afterwards, since the pane puts the built-in prompt back.
    void deleteEverything() {
        editor()->setFocus();
        editor()->selectAll();
        QTest::keyClick(editor(), Qt::Key_Delete);
        runPostedWork();
    }

private slots:
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring of scripts/with-test-services");
    }

    void cleanup() { m_screen.bed.reset(); }

    void aBlankPromptShowsTheBuiltInOne_data() {
        QTest::addColumn<std::optional<QString>>("prompt");
        QTest::newRow("absent") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("blank") << std::optional<QString>(QStringLiteral("  \n "));
    }
    void aBlankPromptShowsTheBuiltInOne() {
        QFETCH(std::optional<QString>, prompt);
        show(prompt);
        QCOMPARE(editor()->toPlainText(), defaultSummaryPromptTemplate);
        QCOMPARE(status(), QStringLiteral("Using built-in default"));
        // Showing writes nothing: a blank text stays until the next edit.
        QCOMPARE(stored(), prompt);
    }

    void oneTypedCharacterStoresTheWholeText() {
        show(std::nullopt);
        typeAtEnd(QStringLiteral("!"));
        // The whole text is stored, built-in part included, and not just the typed character.
        QCOMPARE(stored(), std::optional<QString>(defaultSummaryPromptTemplate + QStringLiteral("!")));
        QCOMPARE(status(), QStringLiteral("Custom prompt active"));
        QCOMPARE(resolvedSummaryPromptTemplate(m_screen.bed->defaults()), defaultSummaryPromptTemplate + "!");
        // The editor keeps what was typed and where.
        QCOMPARE(editor()->toPlainText(), defaultSummaryPromptTemplate + QStringLiteral("!"));
        // Filling the editor again after storing would put the cursor back at the start, and the
        // next key would land in the wrong place.
        QVERIFY(editor()->textCursor().atEnd());
    }

    void deletingEverythingStoresEmptyAndShowsTheBuiltInOne() {
        show(QStringLiteral("Summarise {{transcript}}"));
        QCOMPARE(editor()->toPlainText(), QStringLiteral("Summarise {{transcript}}"));
        QCOMPARE(status(), QStringLiteral("Custom prompt active"));
        deleteEverything();
        // An empty text is stored and the key is not removed: std::nullopt would fail here.
        QCOMPARE(stored(), std::optional<QString>(QString()));
        QCOMPARE(editor()->toPlainText(), defaultSummaryPromptTemplate);
        QCOMPARE(status(), QStringLiteral("Using built-in default"));
    }

    void aCustomPromptKeepsItsBlankLines() {
        // Blankness decides only whether the built-in prompt is used. A text with content must not
        // be trimmed, neither when shown nor when stored after an edit.
        const QString custom = QStringLiteral("\n\nList the decisions.\n\n");
        show(custom);
        QCOMPARE(editor()->toPlainText(), custom);
        typeAtEnd(QStringLiteral("x"));
        QCOMPARE(stored(), std::optional<QString>(custom + QStringLiteral("x")));
    }

    void resetAsksFirstAndRestoresTheBuiltInPrompt_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("reset");
        QTest::newRow("Reset") << "resetButton" << true;
        QTest::newRow("Cancel") << "cancelButton" << false;
    }
    void resetAsksFirstAndRestoresTheBuiltInPrompt() {
        QFETCH(QString, answer);
        QFETCH(bool, reset);
        show(QStringLiteral("Mine"));
        // Asked from the keyboard.
        QPushButton* resetButton = m_screen.child<QPushButton>("resetPromptButton");
        resetButton->activateWindow();
        // Keyboard focus takes effect only in an active window, so the test waits for it before
        // focusing the button.
        QVERIFY(QTest::qWaitForWindowActive(resetButton->window()));
        resetButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(resetButton, Qt::Key_Space);
        // The key press returns with the alert still open, so the test can find and answer it. An
        // alert that blocked until answered would keep the test from getting here.
        auto* alert = m_screen.view().findChild<QMessageBox*>(QStringLiteral("promptResetConfirmation"));
        QVERIFY(alert);
        QTRY_VERIFY(alert->isVisible());
        // The row gives the object name of the button to press, not its label.
        alert->findChild<QAbstractButton*>(answer)->click();
        runPostedWork();
        // The window the alert leaves keeps the keyboard, for when it is active again, on a control a
        // screen reader names (the window manager gives the window back; offscreen has none).
        QWidget* keyboard = resetButton->window()->focusWidget();
        QVERIFY(keyboard);
        QVERIFY(!QAccessible::queryAccessibleInterface(keyboard)->text(QAccessible::Name).isEmpty());
        // A reset stores an empty text, just as deleting everything does; Cancel leaves "Mine" in
        // place.
        QCOMPARE(stored(), std::optional<QString>(reset ? QString() : QStringLiteral("Mine")));
        QCOMPARE(editor()->toPlainText(), reset ? defaultSummaryPromptTemplate : QStringLiteral("Mine"));
        QCOMPARE(status(), reset ? QStringLiteral("Using built-in default") : QStringLiteral("Custom prompt active"));
    }

    void resetIsOfferedForTheBuiltInPromptToo() {
        show(std::nullopt);
        QVERIFY(m_screen.child<QPushButton>("resetPromptButton")->isEnabled());
    }

    void itLocksWhileRecording() {
        show(QStringLiteral("Mine"));
        // The recording starts after the pane is shown, so the pane has to follow the change while
        // open.
        m_screen.bed->isRecording = true;
        runPostedWork();
        const auto notices = m_screen.view().findChildren<SettingsLockNotice*>();
        // The search covers the whole screen and also returns hidden notices, so one notice must
        // match in both visibility and text.
        QVERIFY(std::any_of(notices.begin(), notices.end(), [](auto* each) {
            return each->isVisible() &&
                   each->message() == QStringLiteral("Stop the current recording to change the summary prompt.");
        }));
        QVERIFY(!editor()->isEnabled());
        QVERIFY(!m_screen.child<QPushButton>("resetPromptButton")->isEnabled());
        // Keys sent to the locked editor must not reach the settings. The same typing after the
        // recording turns "Mine" into "Minex", which shows that the lock was the reason.
        typeAtEnd(QStringLiteral("x"));
        QCOMPARE(stored(), std::optional<QString>(QStringLiteral("Mine")));
        QVERIFY(m_screen.view().findChild<PlaceholderGrid*>()->isVisible());
        QVERIFY(m_screen.child<QLabel>("promptStatus")->isVisible());
        m_screen.bed->isRecording = false;
        runPostedWork();
        QVERIFY(editor()->isEnabled());
        typeAtEnd(QStringLiteral("x"));
        QCOMPARE(stored(), std::optional<QString>(QStringLiteral("Minex")));
    }

    void thePlaceholderColumnsFollowTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrower than two cells") << 439 << 1;
        QTest::newRow("two cells") << 460 << 2;
        QTest::newRow("wide") << 1000 << 4;
    }
    void thePlaceholderColumnsFollowTheWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        // The calculation and a real grid of the same width must agree: 439 gives 1 column, 460
        // gives 2 and 1000 gives 4.
        QCOMPARE(PlaceholderGrid::columnsFor(width), columns);
        PlaceholderGrid grid;
        grid.resize(width, 200);
        grid.show();
        QCOMPARE(grid.columnCount(), columns);
        // Plain text keeps a label from reading its content as markup.
        for (auto* label : grid.findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(tst_PromptPane)
#include "tst_PromptPane.moc"
