// Every shared control is reached with Tab, shows the focus ring in light and
// dark, and acts on Space; the meetings list and the sidebar's tabs take Tab
// and let it go again.
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "store/Note.h"
#include "support/FocusRingPixels.h"
#include "ui/components/AppButton.h"
#include "ui/components/Appearance.h"
#include "ui/components/FocusRing.h"
#include "ui/components/Picker.h"
#include "ui/meeting/ExternalAIPromptRow.h"
#include "ui/meeting/FloatingBarIconButton.h"
#include "ui/meeting/GenerateNotesButton.h"
#include "ui/meeting/NotesTabSwitch.h"
#include "ui/meeting/TranscriptBox.h"
#include "ui/meeting/TranscriptOverlayView.h"
#include "ui/meetings/MeetingRowsView.h"
#include "ui/meetings/MeetingsListModel.h"
#include "ui/navigation/NavigationState.h"
#include "ui/onboarding/OnboardingStyle.h"
#include "ui/onboarding/PermissionItem.h"
#include "ui/settings/SettingsPaneSidebarButton.h"
#include "ui/settings/SettingsToggle.h"
#include "ui/settings/WhisperModelStatusCard.h"
#include "ui/shell/SidebarLMStudioWarning.h"
#include "ui/shell/SidebarTabList.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using MakeControl = std::function<QAbstractButton*(QWidget*)>;
// Lets the function travel in a QVariant, which is how a test data column stores its values.
Q_DECLARE_METATYPE(MakeControl)
using MakeView = std::function<QWidget*(QWidget*)>;
Q_DECLARE_METATYPE(MakeView)

namespace {

// The ring colour is asked for at the time of the call, so the picture has to be taken under the
// scheme that is still in force.
int focusColouredPixels(const QImage& image) {
    return FocusRingPixels::ringColoured(image, FocusRing::color());
}

// Takes a picture of the same widget without focus as the baseline, so both have to be grabbed in
// the same scheme.
bool showsTheRing(const QImage& unfocused, const QImage& focused) {
    return FocusRingPixels::showsTheRing(unfocused, focused, FocusRing::color());
}

// The control between two text fields, in a window of its own that has the keyboard.
struct Form {
    // Declared first because members are initialised in this order and the field below already
    // needs the window as its parent. The window owns the widgets laid out in it and deletes them
    // with the form.
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QWidget* control = nullptr;
    // Stays null until the constructor has made the control. Made here, it would come before the
    // control in the Tab order, and Tab from the first field would skip past the control.
    QLineEdit* after = nullptr;

    // Tab follows the order the widgets are made in.
    explicit Form(const std::function<QWidget*(QWidget*)>& make) {
        auto* layout = new QVBoxLayout(&window);
        control = make(&window);
        after = new QLineEdit(&window);
        for (QWidget* widget : {static_cast<QWidget*>(before), control, static_cast<QWidget*>(after)})
            layout->addWidget(widget);
        // The constructor only shows the window. Each test waits for it to become active before it
        // relies on the focus.
        window.resize(420, 360);
        window.show();
    }
};

// The sidebar's two tab rows in a form, and the rows they report chosen.
struct SidebarTabsForm {
    // Has to stay above the form: the form's initialiser runs the function that sets this pointer,
    // and a later initialiser of its own would put it back to null.
    SidebarTabList* tabs = nullptr;
    Form form{[this](QWidget* parent) {
        tabs = new SidebarTabList(parent);
        tabs->addItems({QStringLiteral("Meetings"), QStringLiteral("Settings")});
        return tabs;
    }};
    // Rows in the order they were reported, so a test can check both which row was chosen and that
    // it was reported just once.
    QList<QListWidgetItem*> chosen;

    SidebarTabsForm() {
        // The connection holds the address of this object, so it has to stay where it was made.
        // The tests bind references to its members and never copy it.
        QObject::connect(tabs, &SidebarTabList::rowChosen, tabs, [this](QListWidgetItem* item) { chosen << item; });
    }
};

} // namespace

// The keyboard tests share one course: put the focus in the field before the control, take a
// picture or a pixel count, press Tab, and compare. They then use the control's keys and press Tab
// again to see that the focus gets out. Focus and popup changes are mostly awaited with
// QTRY_VERIFY, as they may arrive through the event loop.
class tst_KeyboardReach : public QObject {
    Q_OBJECT
private slots:
    // The scheme is shared by the whole application. It goes back to light after each row, passed
    // or failed, so the tests that set no scheme run in light.
    void cleanup() { Appearance::shared().overrideScheme(Appearance::Scheme::light); }

    void tabReachesTheControlItShowsTheRingAndSpaceClicks_data() {
        QTest::addColumn<MakeControl>("make");
        QTest::addColumn<Appearance::Scheme>("scheme");
        // Functions rather than widgets, because each row needs a fresh control with its own
        // form's window as parent. Nine controls in two schemes give 18 rows, named like "switch,
        // dark".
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
            {"ask AI row", [](QWidget* parent) {
                 return new ExternalAIPromptRow(ExternalAIPromptButton::Destination::claude, parent);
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
        // Holds because MakeControl returns a QAbstractButton, which the form keeps as a plain
        // QWidget.
        auto* control = static_cast<QAbstractButton*>(form.control);
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // Puts the focus just before the control, so that the first picture is taken without a
        // ring and a single Tab has to reach it.
        form.before->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form.before->hasFocus());
        const QImage unfocused = control->grab().toImage();

        QTest::keyClick(form.before, Qt::Key_Tab);
        QTRY_VERIFY(control->hasFocus());
        const QImage focused = control->grab().toImage();
        QVERIFY(showsTheRing(unfocused, focused));

        // The spy starts after the Tab, so it counts the Space alone. More than one click would
        // fail as well as none.
        QSignalSpy clicks(control, &QAbstractButton::clicked);
        QTest::keyClick(control, Qt::Key_Space);
        QCOMPARE(clicks.count(), 1);

        // Leaving forwards and coming back with Shift+Tab shows that the control holds the focus
        // captive in neither direction and is a stop both ways.
        QTest::keyClick(control, Qt::Key_Tab);
        QTRY_VERIFY(form.after->hasFocus());
        QTest::keyClick(form.after, Qt::Key_Backtab);
        QTRY_VERIFY(control->hasFocus());
    }

    void tabReachesEveryButtonOfAViewWhichShowsTheRingAndSpaceClicks_data() {
        QTest::addColumn<MakeView>("make");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<Appearance::Scheme>("scheme");
        // Static, because the functions below run after this one has returned. It outlives them
        // and needs no capture, and both LM Studio rows share it.
        static NavigationState navigation;
        // The number is how many buttons have to be visible once the view holds the content given
        // to it here. Four views in two schemes give eight rows.
        const QList<std::tuple<const char*, MakeView, int>> views{
            {"transcript overlay", [](QWidget* parent) {
                 auto* overlay = new TranscriptOverlayView(Pasteboard::general(), parent);
                 overlay->setContent({QStringLiteral("Hello there"), {}, {}});
                 return overlay;
             }, 2},
            {"transcript box", [](QWidget* parent) {
                 auto* box = new TranscriptBox(parent);
                 box->showTranscript(true, {}, QStringLiteral("Hello there"));
                 return box;
             }, 1},
            {"model status card", [](QWidget* parent) {
                 auto* card = new WhisperModelStatusCard(parent);
                 card->setStatus(QStringLiteral("Base"), {.isDownloaded = true}, 1);
                 return card;
             }, 1},
            {"LM Studio card", [](QWidget* parent) {
                 auto* card = new SidebarLMStudioWarning(navigation, UserDefaults::standard(),
                                                        NotificationCenter::defaultCenter(), parent);
                 card->setMessage(QStringLiteral("LM Studio isn't running."));
                 return card;
             }, 1},
        };
        for (const auto& [name, make, buttons] : views)
            for (auto scheme : {Appearance::Scheme::light, Appearance::Scheme::dark})
                QTest::addRow("%s, %s", name, scheme == Appearance::Scheme::light ? "light" : "dark")
                    << make << buttons << scheme;
    }
    void tabReachesEveryButtonOfAViewWhichShowsTheRingAndSpaceClicks() {
        QFETCH(MakeView, make);
        QFETCH(int, buttons);
        QFETCH(Appearance::Scheme, scheme);
        Appearance::shared().overrideScheme(scheme);
        Form form(make);
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // A button counts as visible only when its parents are shown too, so this has to come
        // after the form is on screen. Buttons the view keeps hidden are left out.
        QList<QWidget*> shown;
        for (auto* button : form.control->findChildren<QAbstractButton*>())
            if (button->isVisible())
                shown << button;
        // Without the count, a view that showed no button at all would pass, as the loops below
        // would have nothing to check.
        QCOMPARE(shown.size(), buttons);
        form.before->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form.before->hasFocus());
        // An empty list is a pass; otherwise its entries are joined into the failure message.
        const QStringList faults = FocusRingPixels::unreachedOrUnringed(shown, FocusRing::color());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));

        for (auto* button : shown) {
            // Focus is set directly here, since the way there by Tab was checked above. The
            // buttons are pressed one after another in the same view, so a press must not delete
            // one that is still to come.
            button->setFocus(Qt::TabFocusReason);
            QSignalSpy clicks(static_cast<QAbstractButton*>(button), &QAbstractButton::clicked);
            QTest::keyClick(button, Qt::Key_Space);
            QCOMPARE(clicks.count(), 1);
        }
    }

    // One Tab stop, as for a group of radio buttons; the arrows move between the segments.
    void tabReachesTheNotesTabSwitchWhoseSegmentsShowTheRingAndTakeSpace_data() {
        QTest::addColumn<Appearance::Scheme>("scheme");
        QTest::newRow("light") << Appearance::Scheme::light;
        QTest::newRow("dark") << Appearance::Scheme::dark;
    }
    void tabReachesTheNotesTabSwitchWhoseSegmentsShowTheRingAndTakeSpace() {
        QFETCH(Appearance::Scheme, scheme);
        Appearance::shared().overrideScheme(scheme);
        // Set by the function below, which the form's constructor runs at once, so it can be used
        // as soon as the form exists.
        NotesTabSwitch* tabs = nullptr;
        Form form([&](QWidget* parent) {
            tabs = new NotesTabSwitch(parent);
            tabs->setTabs({NotesTab::transcript, NotesTab::myNotes, NotesTab::aiSummary});
            // The first segment is the selected one, and that is where Tab is expected to land.
            tabs->setSelectedTab(NotesTab::transcript);
            return tabs;
        });
        // Connected after the tabs are set up, so a signal sent during the setup is not recorded.
        QSignalSpy selected(tabs, &NotesTabSwitch::tabSelected);
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // The indexes are used in the order given to setTabs(): 0 is the transcript, 1 my notes
        // and 2 the AI summary.
        const auto segments = tabs->findChildren<QPushButton*>();
        QCOMPARE(segments.size(), 3);
        QList<QImage> unfocused;
        // One baseline for each segment, as they carry different labels and cannot be compared
        // with each other's pictures.
        for (auto* segment : segments)
            unfocused << segment->grab().toImage();
        form.before->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form.before->hasFocus());

        QTest::keyClick(form.before, Qt::Key_Tab);
        QTRY_VERIFY(segments[0]->hasFocus());
        QVERIFY(showsTheRing(unfocused[0], segments[0]->grab().toImage()));
        for (int next : {1, 2}) {
            // The key goes to whichever segment has the focus, which the check below has confirmed
            // to be the right one before the next step.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QTRY_VERIFY(segments[next]->hasFocus());
            QVERIFY(showsTheRing(unfocused[next], segments[next]->grab().toImage()));
        }
        QTest::keyClick(segments[2], Qt::Key_Space);
        // Only the last report is read, so this holds whether or not the arrows select segments on
        // their way.
        QCOMPARE(selected.last().at(0).value<NotesTab>(), NotesTab::aiSummary);
        QVERIFY(segments[2]->isChecked());

        // A single Tab from the last segment has to leave the whole switch.
        QTest::keyClick(segments[2], Qt::Key_Tab);
        QTRY_VERIFY(form.after->hasFocus());
    }

    void tabReachesThePickerItShowsTheRingAndSpaceOpensIt_data() {
        QTest::addColumn<Appearance::Scheme>("scheme");
        QTest::newRow("light") << Appearance::Scheme::light;
        QTest::newRow("dark") << Appearance::Scheme::dark;
    }
    void tabReachesThePickerItShowsTheRingAndSpaceOpensIt() {
        QFETCH(Appearance::Scheme, scheme);
        Appearance::shared().overrideScheme(scheme);
        Picker* picker = nullptr;
        Form form([&](QWidget* parent) {
            picker = new Picker(parent);
            picker->addItems({QStringLiteral("30 seconds"), QStringLiteral("1 minute")});
            return picker;
        });
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.before->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form.before->hasFocus());
        const QImage unfocused = picker->grab().toImage();

        QTest::keyClick(form.before, Qt::Key_Tab);
        QTRY_VERIFY(picker->hasFocus());
        QVERIFY(showsTheRing(unfocused, picker->grab().toImage()));

        QTest::keyClick(picker, Qt::Key_Space);
        // The list has to be open before it gets keys. They are sent to the view itself, as it is
        // the list and not the picker that handles them while open.
        QTRY_VERIFY(picker->view()->isVisible());
        QTest::keyClick(picker->view(), Qt::Key_Down);
        QTest::keyClick(picker->view(), Qt::Key_Return);
        QTRY_VERIFY(!picker->view()->isVisible());
        // One Down and Return have to end on index 1, "1 minute"; an index still at 0 would mean
        // that the list closed without taking the choice.
        QCOMPARE(picker->currentIndex(), 1);
        // The focus has to return when the list closes, or the user would lose their place in the
        // form.
        QTRY_VERIFY(picker->hasFocus());

        QTest::keyClick(picker, Qt::Key_Tab);
        QTRY_VERIFY(form.after->hasFocus());
        QTest::keyClick(form.after, Qt::Key_Backtab);
        QTRY_VERIFY(picker->hasFocus());
    }

    void aClickLeavesTheFocusWhereTheUserWasTyping() {
        Form form([](QWidget* parent) { return new AppButton(QStringLiteral("Pause"), AppButton::ButtonType::primary, AppButton::ButtonSize::medium, parent); });
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.after->setFocus(Qt::OtherFocusReason);
        QSignalSpy clicks(static_cast<QAbstractButton*>(form.control), &QAbstractButton::clicked);
        QTest::mouseClick(form.control, Qt::LeftButton);
        // Both checks are needed: a button that ignored the mouse would leave the focus alone too.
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
        // Chosen before the list has the focus, so Tab has to show the ring on the second row
        // rather than just on the first.
        rows->setFocusedRow(second.id);
        form.before->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form.before->hasFocus());
        // Grabs only the part of the viewport that the row covers, so a ring elsewhere in the list
        // does not count for it.
        const auto ringAt = [&](const QUuid& id) {
            return focusColouredPixels(rows->viewport()->grab(rows->rowRect(id)).toImage());
        };
        // The row may have pixels of the ring's colour without any focus, so the count is kept as
        // a baseline.
        const int unfocused = ringAt(second.id);

        QTest::keyClick(form.before, Qt::Key_Tab);
        QTRY_VERIFY(rows->hasFocus());
        QCOMPARE(tabbed.count(), 1);
        // The ring has to add at least 100 pixels: with a baseline of 12, the row would need 112.
        // A lower bound leaves room for small differences in drawing.
        QVERIFY2(ringAt(second.id) >= unfocused + 100, qPrintable(QString::number(ringAt(second.id))));
        // The ring is on the focused row alone.
        QCOMPARE(ringAt(first.id), 0);

        QTest::keyClick(rows, Qt::Key_Tab);
        QTRY_VERIFY(form.after->hasFocus());
        // The count has to return exactly to the baseline, which shows that the row was painted
        // again without its ring.
        QCOMPARE(ringAt(second.id), unfocused);
        QTest::keyClick(form.after, Qt::Key_Backtab);
        QTRY_VERIFY(rows->hasFocus());
        // Coming in backwards with Shift+Tab is reported as well, so the count goes from 1 to 2.
        QCOMPARE(tabbed.count(), 2);
    }

    void theSidebarTabsTakeTabOnTheShownTabAndChooseTheRowTheKeyboardIsOn_data() {
        QTest::addColumn<Appearance::Scheme>("scheme");
        QTest::addColumn<int>("key");
        for (auto scheme : {Appearance::Scheme::light, Appearance::Scheme::dark})
            for (const auto& [name, key] : {std::pair{"Space", Qt::Key_Space}, std::pair{"Return", Qt::Key_Return}})
                QTest::addRow("%s, %s", scheme == Appearance::Scheme::light ? "light" : "dark", name)
                    << scheme << int(key);
    }
    void theSidebarTabsTakeTabOnTheShownTabAndChooseTheRowTheKeyboardIsOn() {
        QFETCH(Appearance::Scheme, scheme);
        QFETCH(int, key);
        Appearance::shared().overrideScheme(scheme);
        SidebarTabsForm sidebar;
        // The names bind to the members in the order they are declared, so that order cannot
        // change without changing this line.
        auto& [tabs, form, chosen] = sidebar;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // Settings is on screen; the keyboard was last left on Meetings.
        tabs->setCurrentRow(1);
        // NoUpdate moves the current row and leaves the selection alone, so row 0 is current while
        // row 1 stays selected.
        tabs->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        form.before->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form.before->hasFocus());
        const auto ringAt = [&](int row) {
            return focusColouredPixels(tabs->viewport()->grab(tabs->visualItemRect(tabs->item(row))).toImage());
        };
        // Neither count can be negative, so a sum of 0 means that neither row has a ring while the
        // focus is in the field.
        QCOMPARE(ringAt(0) + ringAt(1), 0);

        QTest::keyClick(form.before, Qt::Key_Tab);
        QTRY_VERIFY(tabs->hasFocus());
        // Tab has to bring the current row back from 0 to the selected row 1, so that the keyboard
        // starts on the tab being shown.
        QCOMPARE(tabs->currentRow(), 1);
        QVERIFY2(ringAt(1) >= 100, qPrintable(QString::number(ringAt(1))));
        QCOMPARE(ringAt(0), 0);

        // The arrows move the keyboard and the ring, not the shown tab.
        QTest::keyClick(tabs, Qt::Key_Up);
        QCOMPARE(tabs->currentRow(), 0);
        // Current and selected row part again here: the keyboard is on row 0 and the selection
        // still on row 1. Nothing is reported until a key chooses.
        QCOMPARE(tabs->selectedItems(), QList<QListWidgetItem*>{tabs->item(1)});
        QVERIFY(ringAt(0) >= 100);
        QCOMPARE(ringAt(1), 0);
        QVERIFY(chosen.isEmpty());

        QTest::keyClick(tabs, Qt::Key(key));
        // Comparing the whole list also proves that the key reported the row just once.
        QCOMPARE(chosen, QList<QListWidgetItem*>{tabs->item(0)});
        QVERIFY(tabs->hasFocus());

        QTest::keyClick(tabs, Qt::Key_Tab);
        QTRY_VERIFY(form.after->hasFocus());
        QCOMPARE(ringAt(0) + ringAt(1), 0);
        QTest::keyClick(form.after, Qt::Key_Backtab);
        QTRY_VERIFY(tabs->hasFocus());
    }

    void aClickOnASidebarTabChoosesItAndLeavesTheFocusWhereTheUserWasTyping() {
        SidebarTabsForm sidebar;
        auto& [tabs, form, chosen] = sidebar;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.after->setFocus(Qt::OtherFocusReason);
        // An item view takes its mouse events through the viewport, and visualItemRect() gives its
        // rectangle in the viewport's coordinates.
        QTest::mouseClick(tabs->viewport(), Qt::LeftButton, {}, tabs->visualItemRect(tabs->item(1)).center());
        QCOMPARE(chosen, QList<QListWidgetItem*>{tabs->item(1)});
        // A click both reports the row and selects it, unlike the arrows, which only move the
        // current row.
        QCOMPARE(tabs->selectedItems(), QList<QListWidgetItem*>{tabs->item(1)});
        QVERIFY(form.after->hasFocus());
    }

    void theSidebarTabsShowNoRingForFocusTheWindowGaveUntilAKeyIsPressed() {
        SidebarTabsForm sidebar;
        auto& [tabs, form, chosen] = sidebar;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // This is the reason Qt gives when a window becoming active hands out the focus, so the
        // user has not asked for the keyboard to be here.
        tabs->setFocus(Qt::ActiveWindowFocusReason);
        QTRY_VERIFY(tabs->hasFocus());
        // Grabs the whole viewport, so a ring on either row would be found.
        QCOMPARE(focusColouredPixels(tabs->viewport()->grab().toImage()), 0);
        // Until a key is pressed there.
        QTest::keyClick(tabs, Qt::Key_Up);
        // The focus never left the list, so it is the key alone that brings out the ring, here on
        // row 0.
        QVERIFY(focusColouredPixels(tabs->viewport()->grab(tabs->visualItemRect(tabs->item(0))).toImage()) >= 100);
    }
};

QTEST_MAIN(tst_KeyboardReach)
#include "tst_KeyboardReach.moc"
