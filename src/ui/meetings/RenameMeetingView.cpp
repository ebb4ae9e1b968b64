/*
 * Lets the user edit one title in a modal dialog and hands the trimmed result to a callback. The
 * constructor builds the form, and every text change updates whether Save can be used. Both Save
 * and Return end in save, which checks the text again, while Cancel closes without calling back.
 * The first showing starts a chain of two timers that moves the focus to the field and then
 * selects its text.
 */
#include "RenameMeetingView.h"

#include "MeetingsStyle.h"
#include "ui/components/AppButton.h"
#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

RenameMeetingView::RenameMeetingView(const Note& meeting, std::function<void(const QString&)> onSave,
                                     QWidget* parent)
    : QDialog(parent), m_meeting(meeting), m_onSave(std::move(onSave)), m_field(new QLineEdit(this)),
      m_save(new AppButton(QStringLiteral("Save"), AppButton::ButtonType::primary, AppButton::ButtonSize::medium,
                           this)) {
    setObjectName(QStringLiteral("renameMeetingView"));
    setWindowTitle(QStringLiteral("Rename Meeting"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(350, 200);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 0, 20);
    layout->setSpacing(20);
    auto* heading = new QLabel(QStringLiteral("Rename Meeting"), this);
    heading->setFont(MeetingsStyle::font(22, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    const QString fieldName = QStringLiteral("Meeting Title");
    m_field->setPlaceholderText(fieldName);
    // A placeholder goes as the field is filled; a screen reader keeps the name.
    m_field->setAccessibleName(fieldName);
    m_field->setFont(MeetingsStyle::font(14));
    // A title of spaces only counts as blank here, but any other title is shown untrimmed;
    // trimming waits until save.
    m_field->setText(meeting.title.trimmed().isEmpty() ? QStringLiteral("Meeting") : meeting.title);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(20, 0, 20, 0);
    fieldRow->addWidget(m_field);
    layout->addLayout(fieldRow);

    // An outline beside Save's fill, so only Save reads as the primary action.
    auto* cancel = new AppButton(QStringLiteral("Cancel"), AppButton::ButtonType::outline,
                                 AppButton::ButtonSize::medium, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_save->setObjectName(QStringLiteral("saveButton"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &RenameMeetingView::cancel);
    connect(m_save, &QPushButton::clicked, this, &RenameMeetingView::save);
    connect(m_field, &QLineEdit::returnPressed, this, &RenameMeetingView::save);
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { showSaveAvailability(text); });
    // The text was set before textChanged was connected, so the first state of Save has to be
    // worked out by hand.
    showSaveAvailability(m_field->text());
    restyle();
    PaletteRestyler::attach(this, [this] { restyle(); });
}

void RenameMeetingView::restyle() {
    // The colours are written into the style sheet as text, so a palette change needs the whole
    // sheet built again. %2 serves both the labels and the field.
    setStyleSheet(QStringLiteral("RenameMeetingView { background: %1; } QLabel { color: %2; }"
                                 "QLineEdit { background: %3; color: %2; border: 1px solid %4; border-radius: 6px;"
                                 " padding: 4px 6px; }")
                      .arg(Color::css(Color::controlBackground()), Color::css(Color::primaryText()),
                           Color::css(Color::inputBackground()), Color::css(Color::inputBorder())));
}

QString RenameMeetingView::newTitle() const {
    return m_field->text();
}

void RenameMeetingView::setNewTitle(const QString& title) {
    m_field->setText(title);
}

// A blank title can't be saved: the button looks and is disabled.
void RenameMeetingView::showSaveAvailability(const QString& text) {
    const bool blank = text.trimmed().isEmpty();
    m_save->setDisabledLook(blank);
    m_save->setEnabled(!blank);
}

void RenameMeetingView::save() {
    // Return in the field gets here even while the Save button is disabled, so the blank test is
    // repeated.
    const QString title = m_field->text().trimmed();
    if (title.isEmpty())
        return;
    // The member is emptied before the callback runs, so a second save, even one made from inside
    // the callback, finds nothing to call. An empty callback is skipped and the dialog still
    // closes.
    if (auto onSave = std::exchange(m_onSave, nullptr))
        onSave(title);
    accept();
}

void RenameMeetingView::cancel() {
    reject();
}

void RenameMeetingView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    prepareFocus();
}

void RenameMeetingView::prepareFocus() {
    // A dialog can be shown more than once; only the first showing sets up the focus, so a later
    // one leaves the focus and selection alone.
    if (m_isViewReady)
        return;
    m_isViewReady = true;
    // The sheet itself holds the focus until then, so activating the window
    // does not hand it to the field at once.
    setFocus(Qt::OtherFocusReason);
    // With this dialog as the timer's context, the call is dropped if the dialog is destroyed
    // first.
    QTimer::singleShot(500, this, &RenameMeetingView::focusTextField);
}

void RenameMeetingView::focusTextField() {
    m_field->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(100, this, &RenameMeetingView::selectAllText);
}

void RenameMeetingView::selectAllText() {
    // Works on whichever line edit has the focus by now; if the focus has gone to another kind of
    // widget, nothing is selected.
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        field->selectAll();
}
