/*
 * Checks that present() returns with the alert open, that the box carries the given texts and
 * buttons, and that the callback gets the index of the button pressed. The test looks for the box
 * among the application's top-level windows, answers it by a click or by closing it, then waits
 * for the index to arrive.
 */
#include "ui/shell/MeetingDetectionAlertDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// The alert is shown without blocking its caller, and reports the button chosen.
class tst_MeetingDetectionAlertDialog : public QObject {
    Q_OBJECT
private:
    // Null while no box is up, so it can be polled. Hidden boxes are passed over, as one already
    // answered may still exist for a while.
    static QMessageBox* shownBox() {
        for (auto* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        return nullptr;
    }

private slots:
    void reportsTheChosenButton_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("first") << 0 << false;
        QTest::newRow("second") << 1 << false;
        // Closing the window is the last button's answer, so the alert can come again.
        QTest::newRow("window closed") << 1 << true;
    }
    void reportsTheChosenButton() {
        QFETCH(int, button);
        QFETCH(bool, closeWindow);
        // Unset until the callback runs, which keeps "no answer yet" apart from index 0.
        std::optional<int> chosen;
        MeetingDetectionAlertDialog::present({QStringLiteral("Notification Permission Required"),
                                        QStringLiteral("Why"),
                                        {QStringLiteral("Open Notification Settings"), QStringLiteral("Later")}},
                                       [&chosen](int index) { chosen = index; });
        // present() has returned with the alert still open.
        QVERIFY(!chosen);
        QTRY_VERIFY(shownBox());
        auto* box = shownBox();
        QCOMPARE(box->text(), QStringLiteral("Notification Permission Required"));
        QCOMPARE(box->informativeText(), QStringLiteral("Why"));
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Open Notification Settings"));
        // Found by text, not by position, because a QMessageBox arranges its buttons by the
        // platform's layout.
        const auto buttons = box->findChildren<QPushButton*>();
        const auto title = button == 0 ? QStringLiteral("Open Notification Settings") : QStringLiteral("Later");
        const auto it = std::find_if(buttons.cbegin(), buttons.cend(),
                                     [&title](QPushButton* b) { return b->text() == title; });
        QVERIFY(it != buttons.cend());
        if (closeWindow)
            box->close();
        else
            QTest::mouseClick(*it, Qt::LeftButton);
        QTRY_COMPARE(chosen, std::optional(button));
        // Waits until the box is gone, so that the next row's search can't find this one.
        QTRY_VERIFY(!shownBox());
    }
};

QTEST_MAIN(tst_MeetingDetectionAlertDialog)
#include "tst_MeetingDetectionAlertDialog.moc"
