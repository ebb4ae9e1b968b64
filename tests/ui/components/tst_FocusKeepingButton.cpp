#include "ui/components/FocusKeepingButton.h"

#include "ui/components/AppButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using MakeButton = std::function<QAbstractButton*(QWidget*)>;
Q_DECLARE_METATYPE(MakeButton)

// A button that disables itself while it works, between a field before it and
// a model name after it, in a window whose Return has a shortcut of its own.
class tst_FocusKeepingButton : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_before = nullptr;
    QAbstractButton* m_button = nullptr;
    QLineEdit* m_modelName = nullptr;
    int m_windowReturns = 0;

    void show(const MakeButton& make) {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_before = new QLineEdit(m_window.get());
        m_button = make(m_window.get());
        m_button->setText(QStringLiteral("Test Connection"));
        m_button->setFocusPolicy(Qt::TabFocus);
        m_modelName = new QLineEdit(QStringLiteral("llama3.2"), m_window.get());
        for (QWidget* widget : {static_cast<QWidget*>(m_before), static_cast<QWidget*>(m_button),
                                static_cast<QWidget*>(m_modelName)})
            layout->addWidget(widget);
        m_windowReturns = 0;
        connect(new QShortcut(QKeySequence(Qt::Key_Return), m_window.get()), &QShortcut::activated, this,
                [this] { ++m_windowReturns; });
        // The button's work: it is disabled from its press until the test enables it.
        connect(m_button, &QAbstractButton::clicked, m_button, [this] { m_button->setEnabled(false); });
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        [&] { QVERIFY(QTest::qWaitForWindowActive(m_window.get())); }();
        m_button->setFocus(Qt::TabFocusReason);
    }

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

private slots:
    void cleanup() { m_window.reset(); }

    void theKeyboardStaysWhileTheButtonWorks_data() {
        QTest::addColumn<MakeButton>("make");
        QTest::newRow("push button") << MakeButton(
            [](QWidget* parent) { return new FocusKeepingButton<QPushButton>(parent); });
        QTest::newRow("app button") << MakeButton([](QWidget* parent) {
            return new FocusKeepingButton<AppButton>(QString(), AppButton::ButtonType::primary,
                                                     AppButton::ButtonSize::medium, parent);
        });
    }
    // Space presses, the work disables the button; a second Space, and Return,
    // do nothing, not to the model name nor to the window; enabled again, the
    // button still has the keyboard and Space presses it again.
    void theKeyboardStaysWhileTheButtonWorks() {
        QFETCH(MakeButton, make);
        show(make);
        QSignalSpy clicks(m_button, &QAbstractButton::clicked);
        press(Qt::Key_Space);
        QCOMPARE(clicks.size(), 1);
        QVERIFY(!m_button->isEnabled());
        QCOMPARE(QApplication::focusWidget(), m_button);
        press(Qt::Key_Space);
        press(Qt::Key_Return);
        QCOMPARE(m_modelName->text(), QStringLiteral("llama3.2"));
        QVERIFY(!m_modelName->hasSelectedText());
        QCOMPARE(m_windowReturns, 0);
        m_button->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), m_button);
        press(Qt::Key_Space);
        QCOMPARE(clicks.size(), 2);
    }

    // Tab and Shift+Tab move on from the disabled button as from any control.
    void tabMovesOnFromTheDisabledButton_data() {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab") << true;
        QTest::newRow("Shift+Tab") << false;
    }
    void tabMovesOnFromTheDisabledButton() {
        QFETCH(bool, forward);
        show([](QWidget* parent) { return new FocusKeepingButton<QPushButton>(parent); });
        m_button->click();
        QCOMPARE(QApplication::focusWidget(), m_button);
        press(Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), forward ? m_modelName : m_before);
        m_button->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), forward ? m_modelName : m_before);
    }

    // Hidden, or with all around it disabled, it gives the keyboard up as any control does.
    void aHiddenOrLockedButtonLetsGo() {
        show([](QWidget* parent) { return new FocusKeepingButton<QPushButton>(parent); });
        m_button->click();
        m_button->hide();
        QVERIFY(QApplication::focusWidget() != m_button);

        m_button->show();
        m_button->setEnabled(true);
        m_button->setFocus(Qt::TabFocusReason);
        m_window->setEnabled(false);
        QVERIFY(QApplication::focusWidget() != m_button);
        QVERIFY(!m_button->hasFocus());
    }
};

QTEST_MAIN(tst_FocusKeepingButton)
#include "tst_FocusKeepingButton.moc"
