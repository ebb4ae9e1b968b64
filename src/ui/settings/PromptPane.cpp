/*
 * Edits one stored template and mirrors it back into the editor. An edit goes through storeEdit()
 * into the defaults, whose valueChanged schedules a refresh; refresh() then resolves the template
 * and updates editor, status and enabled state together. Changes made elsewhere to the same key
 * take the same way in, as do changes of the recording state. The reset button only calls the
 * callback it was given and relies on the stored value changing to update the pane.
 */
#include "PromptPane.h"

#include "PlaceholderGrid.h"
#include "SettingsLockNotice.h"
#include "SettingsSection.h"
#include "SettingsStyle.h"

#include "platform/UserDefaults.h"
#include "store/Note.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRingOverlay.h"
#include "ui/components/PaletteRestyler.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The lock message is dereferenced unchecked, so SettingsLockNotice must have one for
// SettingsPane::prompt.
PromptPane::PromptPane(UserDefaults& defaults, Published<bool>& isRecording, std::function<void()> confirmReset,
                       QWidget* parent)
    : QWidget(parent), m_defaults(defaults), m_isRecording(isRecording), m_confirmReset(std::move(confirmReset)),
      m_lockNotice(new SettingsLockNotice(*SettingsLockNotice::message(SettingsPane::prompt), this)),
      m_content(new QWidget), m_editor(new QPlainTextEdit(m_content)),
      m_resetButton(new QPushButton(QStringLiteral("Reset to Default"), m_content)), m_statusSymbol(new QLabel),
      m_statusText(SettingsStyle::secondaryLabel(QString(), m_content, false)) {
    m_content->setObjectName(QStringLiteral("promptContent"));
    m_editor->setObjectName(QStringLiteral("promptEditor"));
    m_resetButton->setObjectName(QStringLiteral("resetPromptButton"));
    FocusRingOverlay::attach(m_resetButton, SettingsStyle::buttonRadius);
    m_statusText->setObjectName(QStringLiteral("promptStatus"));

    auto* intro = SettingsStyle::secondaryLabel(QStringLiteral("This template is used when generating meeting notes. "
                                                               "You can still override it per meeting."),
                                                m_content);
    intro->setFont(SettingsStyle::font(this, 12));

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    m_editor->setFont(mono);
    m_editor->setMinimumHeight(260);
    // Tab moves on to the next control instead of typing a tab into the template.
    m_editor->setTabChangesFocus(true);
    m_editor->document()->setDocumentMargin(6);
    // The colours are written into the style sheet as text, so a palette change needs the whole
    // sheet built again. Hence a lambda, used once here and again by PaletteRestyler.
    const auto styleEditor = [this] {
        // A slim scroll bar inside the rounded border, as the rest of the screen has none.
        m_editor->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: transparent; border: 1px solid %1; border-radius: 8px; "
                           "color: %2; }"
                           "QScrollBar:vertical { background: transparent; width: 10px; margin: 6px 2px 6px 0; }"
                           "QScrollBar::handle:vertical { background: %3; border-radius: 4px; min-height: 24px; }"
                           "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                           "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                .arg(Color::css(Color::divider()), Color::css(Color::primaryText()),
                     Color::css(Color::withOpacity(Color::secondaryText(), 0.5))));
    };
    styleEditor();
    PaletteRestyler::attach(m_editor, styleEditor);

    m_resetButton->setMinimumWidth(m_resetButton->fontMetrics().horizontalAdvance(m_resetButton->text()) + 32);
    m_statusSymbol->setFixedSize(16, 16);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addWidget(m_resetButton);
    actions->addWidget(m_statusSymbol);
    // The stretch gives the status text the spare width and keeps button and symbol together on
    // the left.
    actions->addWidget(m_statusText, 1);

    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    content->addWidget(intro);
    content->addWidget(new PlaceholderGrid(m_content));
    content->addWidget(m_editor);
    content->addLayout(actions);

    const QString title = QStringLiteral("Summary Prompt");
    // The editor reads as the section it fills.
    m_editor->setAccessibleName(title);
    auto* section = new SettingsSection(title, this);
    section->setObjectName(QStringLiteral("summaryPromptSection"));
    section->content()->addWidget(m_content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(m_lockNotice);
    layout->addWidget(section);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { storeEdit(); });
    connect(m_resetButton, &QPushButton::clicked, this, [this] { m_confirmReset(); });
    // Fires for the pane's own edits too; the refresh that follows finds the editor's text equal
    // to the stored one and leaves the cursor alone.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == summaryPromptTemplateKey)
            m_refresh.schedule();
    });
    // The status symbol is a pixmap drawn in a palette colour, so it has to be drawn again when
    // the palette changes.
    PaletteRestyler::attach(this, [this] { refresh(); });
    // The subscriber runs before the new value is stored, and refresh() reads m_isRecording
    // itself. Calling it directly here would show the old state, so it is scheduled instead.
    m_recording = m_isRecording.subscribe([this](bool) { m_refresh.schedule(); });
    // Fills the editor and the status at once, so the pane does not start out empty.
    refresh();
}

// A missing value and one of nothing but spaces or line breaks both count as not custom.
bool PromptPane::isCustom(const UserDefaults& defaults) {
    return !defaults.string(summaryPromptTemplateKey).value_or(QString()).trimmed().isEmpty();
}

void PromptPane::storeEdit() {
    // The whole text as it stands; no trimming, no comparison with the built-in prompt.
    m_defaults.set(summaryPromptTemplateKey, m_editor->toPlainText());
}

// Derives everything from the defaults and the recording state and keeps nothing of its own, so it
// may run at any time and repeatedly.
void PromptPane::refresh() {
    const bool recording = m_isRecording();
    m_lockNotice->setVisible(recording);
    // The placeholders and the status stay as they are; the editor and the button do not respond.
    m_content->setEnabled(!recording);

    const QString shown = resolvedSummaryPromptTemplate(m_defaults);
    // Showing what is stored already would move the cursor of the user typing it.
    if (m_editor->toPlainText() != shown) {
        // Without the blocker, setPlainText() would emit textChanged and storeEdit() would save
        // the built-in prompt as if the user had typed it, turning the status to custom.
        const QSignalBlocker blocker(m_editor);
        m_editor->setPlainText(shown);
    }
    // Judged by what is stored, not by comparing texts: a stored copy of the built-in prompt still
    // counts as custom.
    const bool custom = isCustom(m_defaults);
    m_statusText->setText(custom ? QStringLiteral("Custom prompt active") : QStringLiteral("Using built-in default"));
    m_statusSymbol->setPixmap(SettingsStyle::symbol(custom ? QStringLiteral("pencil.circle.fill")
                                                           : QStringLiteral("checkmark.circle.fill"),
                                                    16, Color::secondaryText(), m_statusSymbol));
}
