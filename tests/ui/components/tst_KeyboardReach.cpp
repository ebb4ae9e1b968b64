// Every shared control is reached with Tab, shows the focus ring in light and
// dark, and acts on Space; the meetings list takes Tab and lets it go again.
#include "store/Note.h"
#include "ui/components/AppButton.h"
#include "ui/components/Appearance.h"
#include "ui/components/FocusRing.h"
#include "ui/meeting/FloatingBarIconButton.h"
#include "ui/meeting/GenerateNotesButton.h"
#include "ui/meetings/MeetingRowsView.h"
#include "ui/meetings/MeetingsListModel.h"
#include "ui/onboarding/OnboardingStyle.h"
#include "ui/onboarding/PermissionItem.h"
#include "ui/settings/SettingsPaneSidebarButton.h"
#include "ui/settings/SettingsToggle.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using MakeControl = std::function<QAbstractButton*(QWidget*)>;
Q_DECLARE_METATYPE(MakeControl)

namespace {

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Pixels within a small distance of the focus colour, antialiasing allowed for.
int focusColouredPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += distance(image.pixelColor(x, y), FocusRing::color()) < 30;
    return count;
}

// The focused picture differs from the unfocused one all along the outline,
// and at the middle of its left edge it is the focus colour.
bool showsTheRing(const QImage& unfocused, const QImage& focused) {
    if (unfocused.size() != focused.size())
        return false;
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            changed += distance(unfocused.pixelColor(x, y), focused.pixelColor(x, y)) > 60;
    const int perimeter = 2 * (focused.width() + focused.height()) / focused.devicePixelRatio();
    return changed >= perimeter / 2 &&
           distance(focused.pixelColor(1, focused.height() / 2), FocusRing::color()) < 40;
}

// The control between two text fields, in a window of its own that has the keyboard.
struct Form {
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QWidget* control = nullptr;
    QLineEdit* after = nullptr;

    // Tab follows the order the widgets are made in.
    explicit Form(const std::function<QWidget*(QWidget*)>& make) {
        auto* layout = new QVBoxLayout(&window);
        control = make(&window);
        after = new QLineEdit(&window);
        for (QWidget* widget : {static_cast<QWidget*>(before), control, static_cast<QWidget*>(after)})
            layout->addWidget(widget);
        window.resize(420, 360);
        window.show();
    }
};

} // namespace

class tst_KeyboardReach : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Appearance::shared().overrideScheme(Appearance::Scheme::light); }

    void tabReachesTheControlItShowsTheRingAndSpaceClicks_data() {
        QTest::addColumn<MakeControl>("make");
        QTest::addColumn<Appearance::Scheme>("scheme");
        const QList<std::pair<const char*, MakeControl>> controls{
            {"button", [](QWidget* parent) { return new AppButton(QStringLiteral("Continue"), AppButton::ButtonType::primary, AppButton::ButtonSize::medium, parent); }},
            {"outline button", [](QWidget* parent) { return new AppButton(QStringLiteral("Skip"), AppButton::ButtonType::outline, AppButton::ButtonSize::medium, parent); }},
            {"switch", [](QWidget* parent) { return new SettingsToggle(QStringLiteral("Detect meetings"), parent); }},
            {"permission row", [](QWidget* parent) {
                 return new PermissionItem(QStringLiteral("mic"), QStringLiteral("Microphone"),
                                           QStringLiteral("To record your voice"), [] {}, parent);
             }},
            {"link", [](QWidget* parent) { return OnboardingStyle::linkButton(QStringLiteral("Sound settings"), parent); }},
            {"pane button", [](QWidget* parent) { return new SettingsPaneSidebarButton(SettingsPane::recording, parent); }},
            {"bar button", [](QWidget* parent) {
                 auto* button = new FloatingBarIconButton(parent);
                 button->setLook(QStringLiteral("Pause"), QStringLiteral("pause.fill"), Qt::darkGray, false);
                 return button;
             }},
            {"generate button", [](QWidget* parent) {
                 auto* button = new GenerateNotesButton(parent);
                 button->setLook(QStringLiteral("Generate"), QStringLiteral("Generate notes"), false, true);
                 return button;
             }},
        };
        for (const auto& [name, make] : controls)
            for (auto scheme : {Appearance::Scheme::light, Appearance::Scheme::dark})
                QTest::addRow("%s, %s", name, scheme == Appearance::Scheme::light ? "light" : "dark")
                    << make << scheme;
    }
    void tabReachesTheControlItShowsTheRingAndSpaceClicks() {
        QFETCH(MakeControl, make);
        QFETCH(Appearance::Scheme, scheme);
        Appearance::shared().overrideScheme(scheme);
        Form form([&](QWidget* parent) { return make(parent); });
        auto* control = static_cast<QAbstractButton*>(form.control);
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.before->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form.before->hasFocus());
        const QImage unfocused = control->grab().toImage();

        QTest::keyClick(form.before, Qt::Key_Tab);
        QTRY_VERIFY(control->hasFocus());
        const QImage focused = control->grab().toImage();
        QVERIFY(showsTheRing(unfocused, focused));

        QSignalSpy clicks(control, &QAbstractButton::clicked);
        QTest::keyClick(control, Qt::Key_Space);
        QCOMPARE(clicks.count(), 1);

        QTest::keyClick(control, Qt::Key_Tab);
        QTRY_VERIFY(form.after->hasFocus());
        QTest::keyClick(form.after, Qt::Key_Backtab);
        QTRY_VERIFY(control->hasFocus());
    }

    void aClickLeavesTheFocusWhereTheUserWasTyping() {
        Form form([](QWidget* parent) { return new AppButton(QStringLiteral("Pause"), AppButton::ButtonType::primary, AppButton::ButtonSize::medium, parent); });
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.after->setFocus(Qt::OtherFocusReason);
        QSignalSpy clicks(static_cast<QAbstractButton*>(form.control), &QAbstractButton::clicked);
        QTest::mouseClick(form.control, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        QVERIFY(form.after->hasFocus());
    }

    void theMeetingsListTakesTabShowsTheFocusedRowAndLetsTabGo_data() {
        QTest::addColumn<Appearance::Scheme>("scheme");
        QTest::newRow("light") << Appearance::Scheme::light;
        QTest::newRow("dark") << Appearance::Scheme::dark;
    }
    void theMeetingsListTakesTabShowsTheFocusedRowAndLetsTabGo() {
        QFETCH(Appearance::Scheme, scheme);
        Appearance::shared().overrideScheme(scheme);
        MeetingsListModel model;
        Note first;
        first.title = QStringLiteral("Standup");
        Note second;
        second.title = QStringLiteral("Planning");
        model.showDayGroups({first, second});
        MeetingRowsView* rows = nullptr;
        Form form([&](QWidget* parent) { return rows = new MeetingRowsView(model, parent); });
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QSignalSpy tabbed(rows, &MeetingRowsView::tabbedInto);
        rows->setFocusedRow(second.id);
        form.before->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form.before->hasFocus());
        const auto ringAt = [&](const QUuid& id) {
            return focusColouredPixels(rows->viewport()->grab(rows->rowRect(id)).toImage());
        };
        const int unfocused = ringAt(second.id);

        QTest::keyClick(form.before, Qt::Key_Tab);
        QTRY_VERIFY(rows->hasFocus());
        QCOMPARE(tabbed.count(), 1);
        QVERIFY2(ringAt(second.id) >= unfocused + 100, qPrintable(QString::number(ringAt(second.id))));
        // The ring is on the focused row alone.
        QCOMPARE(ringAt(first.id), 0);

        QTest::keyClick(rows, Qt::Key_Tab);
        QTRY_VERIFY(form.after->hasFocus());
        QCOMPARE(ringAt(second.id), unfocused);
        QTest::keyClick(form.after, Qt::Key_Backtab);
        QTRY_VERIFY(rows->hasFocus());
        QCOMPARE(tabbed.count(), 2);
    }
};

QTEST_MAIN(tst_KeyboardReach)
#include "tst_KeyboardReach.moc"
