/*
 * Builds gallery pictures that show what keyboard focus looks like on the shared controls. A
 * common helper calls a maker twice, lays the two controls side by side, and gives the focus to
 * the first one just before the picture is taken. Controls made of several parts name a focus
 * proxy, so that focusing the outer widget reaches the button inside.
 */
#include "Gallery.h"

#include "platform/Pasteboard.h"
#include "store/Note.h"
#include "ui/components/AppButton.h"
#include "ui/components/Picker.h"
#include "ui/components/ToolbarSearchField.h"
#include "ui/meeting/FloatingBarIconButton.h"
#include "ui/meeting/GenerateNotesButton.h"
#include "ui/meeting/NotesTabSwitch.h"
#include "ui/meeting/TranscriptOverlayView.h"
#include "ui/meetings/MeetingRowsView.h"
#include "ui/meetings/MeetingsListModel.h"
#include "ui/onboarding/PermissionItem.h"
#include "ui/settings/SettingsToggle.h"
#include "ui/settings/WhisperModelStatusCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {
// Each shared control as Tab leaves it: with the keyboard focus, beside the
// same kind of control without it.
using Make = std::function<QWidget*(QWidget*)>;

// Turns a maker into a gallery entry. The maker must return a new widget on each call, since it
// runs twice for every picture.
GalleryShot focused(const QString& name, Make make, QSize size = QSize(420, 110)) {
    return {QStringLiteral("focus-") + name,
            [make] {
                auto widget = std::make_unique<QWidget>();
                widget->setAutoFillBackground(true);
                auto* row = new QHBoxLayout(widget.get());
                row->setContentsMargins(24, 24, 24, 24);
                row->setSpacing(24);
                // The first of the pair takes the focus; its name stays its own, which style sheets select by.
                row->addWidget(make(widget.get()));
                // The second copy never gets the focus and serves as the comparison.
                row->addWidget(make(widget.get()));
                return widget;
            },
            size,
            [](QWidget& widget) {
                // As after a press of Tab, which styles wait for before showing focus.
                widget.window()->setAttribute(Qt::WA_KeyboardFocusChange);
                // Item 0 is the first control added to the row, so the order of the two addWidget
                // calls decides which one is focused. A focus proxy set by the maker is followed
                // here.
                widget.layout()->itemAt(0)->widget()->setFocus(Qt::TabFocusReason);
                // Gives the focus look time to be drawn before the picture is taken.
                Gallery::settle(200);
            }};
}

QWidget* meetingRows(QWidget* parent) {
    // Each call makes its own model, so the two lists in a picture share no state. The parent owns
    // both the model and the view.
    auto* model = new MeetingsListModel(parent);
    Note standup;
    standup.title = QStringLiteral("Weekly standup");
    Note planning;
    planning.title = QStringLiteral("Quarter planning");
    model->showDayGroups({standup, planning});
    auto* rows = new MeetingRowsView(*model, parent);
    // Both copies mark the same row as the focused one, so the difference between them comes from
    // the keyboard focus alone. The row is named by the note's id, not by its position.
    rows->setFocusedRow(standup.id);
    rows->setMinimumWidth(360);
    return rows;
}

std::vector<GalleryShot> shots() {
    return {
        focused(QStringLiteral("button"),
                [](QWidget* parent) { return new AppButton(QStringLiteral("Continue"), AppButton::ButtonType::primary,
                                                           AppButton::ButtonSize::large, parent); }),
        focused(QStringLiteral("outline-button"),
                [](QWidget* parent) { return new AppButton(QStringLiteral("Skip"), AppButton::ButtonType::outline,
                                                           AppButton::ButtonSize::medium, parent); }),
        focused(QStringLiteral("switch"),
                [](QWidget* parent) {
                    auto* toggle = new SettingsToggle(QStringLiteral("Detect meetings"), parent);
                    // Switched on, so the focus look is seen together with the checked state.
                    toggle->setChecked(true);
                    return toggle;
                }),
        focused(QStringLiteral("picker"),
                [](QWidget* parent) {
                    auto* picker = new Picker(parent);
                    picker->addItems({QStringLiteral("30 seconds"), QStringLiteral("1 minute")});
                    picker->setMinimumWidth(150);
                    return picker;
                }),
        focused(QStringLiteral("permission-row"),
                [](QWidget* parent) {
                    // The action is an empty function, as nothing is pressed in a picture.
                    return new PermissionItem(QStringLiteral("mic"), QStringLiteral("Microphone"),
                                              QStringLiteral("To hear your voice"), [] {}, parent);
                },
                QSize(760, 130)),
        focused(QStringLiteral("floating-bar-buttons"),
                [](QWidget* parent) {
                    auto* pair = new QWidget(parent);
                    auto* row = new QHBoxLayout(pair);
                    auto* pause = new FloatingBarIconButton(pair);
                    pause->setLook(QStringLiteral("Pause"), QStringLiteral("pause.fill"), Qt::gray, false);
                    auto* generate = new GenerateNotesButton(pair);
                    generate->setLook(QStringLiteral("Generate"), QStringLiteral("Generate notes"), false, true);
                    row->addWidget(pause);
                    row->addWidget(generate);
                    // The container is a plain widget with no focus look of its own, so it passes
                    // the focus on to the generate button.
                    pair->setFocusProxy(generate);
                    return pair;
                }),
        focused(QStringLiteral("list-row"), meetingRows, QSize(820, 160)),
        focused(QStringLiteral("search-field"),
                [](QWidget* parent) {
                    auto* field = new ToolbarSearchField(QStringLiteral("Search meetings"), parent);
                    field->setFixedHeight(30);
                    return field;
                },
                QSize(620, 80)),
        focused(QStringLiteral("notes-tab-switch"),
                [](QWidget* parent) {
                    auto* tabs = new NotesTabSwitch(parent);
                    tabs->setTabs({NotesTab::transcript, NotesTab::myNotes, NotesTab::aiSummary});
                    tabs->setSelectedTab(NotesTab::transcript);
                    // Picks the second push button, while the transcript tab is the selected one.
                    // The lookup comes after setTabs, and at(1) needs at least two buttons to
                    // exist by then.
                    tabs->setFocusProxy(tabs->findChildren<QPushButton*>().at(1));
                    return tabs;
                },
                QSize(780, 90)),
        focused(QStringLiteral("settings-button"),
                [](QWidget* parent) {
                    auto* card = new WhisperModelStatusCard(parent);
                    card->setStatus(QStringLiteral("Base"), {.isDownloaded = true}, 1);
                    // The button is found by its object name. If that name changes, the lookup
                    // gives null, no proxy is set, and the card itself is asked to take the focus.
                    card->setFocusProxy(card->findChild<QPushButton*>(QStringLiteral("refreshStatusButton")));
                    return card;
                },
                QSize(1000, 200)),
        focused(QStringLiteral("transcript-overlay-copy"),
                [](QWidget* parent) {
                    auto* overlay = new TranscriptOverlayView(Pasteboard::general(), parent);
                    overlay->setContent({QStringLiteral("Hello there"), {}, {}});
                    // Without a name this takes the first tool button found, so adding another one
                    // ahead of it would move the focus.
                    overlay->setFocusProxy(overlay->findChild<QToolButton*>());
                    return overlay;
                },
                QSize(920, 480)),
    };
}
} // namespace

// Hands the table to the gallery, which runs the makers when it builds each picture.
BQ_GALLERY_SHOTS(shots);
