/*
 * Builds the gallery pictures of the shared interface components. Each builder returns one filled
 * widget that owns its layout and children, and the table at the end pairs the builder with a
 * picture name and a size. The builders are passed as functions, so no widget exists until the
 * gallery calls one. Where a component moves into place, the table entry also carries a step that
 * runs on the widget before the picture is taken.
 */
#include "Gallery.h"

#include "ui/components/AppButton.h"
#include "ui/components/AppTextField.h"
#include "ui/components/CardView.h"
#include "ui/components/Color.h"
#include "ui/components/SymbolIcon.h"
#include "ui/components/NoticeBanner.h"
#include "ui/components/Toast.h"
#include "ui/components/ToolbarSearchField.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The named colours as swatches, so both appearances can be judged at a glance.
std::unique_ptr<QWidget> paletteSwatches() {
    auto widget = std::make_unique<QWidget>();
    widget->setAutoFillBackground(true);
    // The layout and the labels all belong to the widget, so the returned pointer owns the whole
    // tree.
    auto* grid = new QGridLayout(widget.get());
    // The colours are asked for each time the builder runs, not once at startup, so a rebuilt
    // widget picks up the values in force at that moment.
    const std::vector<std::pair<const char*, QColor>> colours{
        {"controlBackground", Color::controlBackground()}, {"secondaryBackground", Color::secondaryBackground()},
        {"windowBackground", Color::windowBackground()},   {"primaryText", Color::primaryText()},
        {"secondaryText", Color::secondaryText()},         {"primaryAccent", Color::primaryAccent()},
        {"secondaryAccent", Color::secondaryAccent()},     {"success", Color::success()},
        {"warning", Color::warning()},                     {"error", Color::error()},
        {"cardBackground", Color::cardBackground()},       {"disabledBackground", Color::disabledBackground()},
        {"inputBackground", Color::inputBackground()},     {"inputBorder", Color::inputBorder()},
        {"divider", Color::divider()},                     {"lightShadow", Color::lightShadow()},
        {"shadow", Color::shadow()},
    };
    int row = 0;
    for (const auto& [name, colour] : colours) {
        auto* swatch = new QLabel(widget.get());
        swatch->setFixedSize(48, 24);
        // The border keeps a swatch visible when its colour is close to the background behind it.
        swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2;")
                                  .arg(Color::css(colour), Color::css(Color::inputBorder())));
        grid->addWidget(swatch, row, 0);
        grid->addWidget(new QLabel(QString::fromLatin1(name), widget.get()), row, 1);
        ++row;
    }
    return widget;
}

// The shared starting point of the other builders: an empty widget that paints its own background,
// ready for a layout.
std::unique_ptr<QWidget> backdrop() {
    auto widget = std::make_unique<QWidget>();
    widget->setAutoFillBackground(true);
    return widget;
}

// Every button type in every size, then each type with the disabled look, and a full-width one.
std::unique_ptr<QWidget> buttons() {
    auto widget = backdrop();
    auto* grid = new QGridLayout(widget.get());
    using Type = AppButton::ButtonType;
    using Size = AppButton::ButtonSize;
    const std::vector<std::pair<Type, const char*>> types{{Type::primary, "Primary"},
                                                          {Type::secondary, "Secondary"},
                                                          {Type::destructive, "Destructive"},
                                                          {Type::outline, "Outline"},
                                                          {Type::ghost, "Ghost"}};
    // Each type takes one column. After the loop this equals the number of types, 5, and serves as
    // the column span of the two rows below.
    int column = 0;
    for (const auto& [type, name] : types) {
        int row = 0;
        // The row moves on after each size, so the three sizes fill rows 0 to 2 and the disabled
        // look lands in row 3. Another size here would push that button into row 4, where the
        // full-width button sits.
        for (auto size : {Size::small, Size::medium, Size::large})
            grid->addWidget(new AppButton(QString::fromLatin1(name), type, size), row++, column, Qt::AlignCenter);
        auto* disabled = new AppButton(QString::fromLatin1(name), type, Size::medium);
        // Only the look is set here; setEnabled is not called.
        disabled->setDisabledLook(true);
        grid->addWidget(disabled, row, column, Qt::AlignCenter);
        ++column;
    }
    auto* wide = new AppButton(QStringLiteral("Continue"), Type::primary, Size::small);
    wide->setFullWidth(true);
    // No alignment is given, so the button may fill all five columns. With Qt::AlignCenter, as
    // used for the others, it would keep its preferred width.
    grid->addWidget(wide, 4, 0, 1, column);
    auto* icon = new AppButton(QStringLiteral("New Meeting"), Type::outline, Size::medium);
    icon->setIcon(SymbolIcon::named(QStringLiteral("plus")));
    icon->setIconSize(QSize(14, 14));
    // Centred across the same span, so the button keeps its own size around the icon.
    grid->addWidget(icon, 5, 0, 1, column, Qt::AlignCenter);
    return widget;
}

// The text field plain, valid, invalid, secure and with a leading symbol, inside a card.
std::unique_ptr<QWidget> textFields() {
    auto widget = backdrop();
    auto* column = new QVBoxLayout(widget.get());
    auto* plain = new AppTextField(QStringLiteral("Meeting title"), QStringLiteral("Untitled Meeting"));
    auto* valid = new AppTextField(QStringLiteral("OpenAI API Key"), QStringLiteral("sk-..."));
    valid->setSecure(true);
    valid->setText(QStringLiteral("sk-test-1234567890"));
    valid->setIcon(QStringLiteral("key.fill"));
    // Both validated fields pass true first; the second flag tells the valid one from the invalid
    // one, which also brings a message.
    valid->setValidation(true, true);
    auto* invalid = new AppTextField(QStringLiteral("OpenRouter API Key"), QStringLiteral("sk-or-..."));
    invalid->setText(QStringLiteral("not-a-key"));
    invalid->setValidation(true, false, QStringLiteral("The key should start with sk-or-"));
    // Groups the three fields so that they can go into one card as a single widget.
    auto* inner = new QWidget;
    auto* fields = new QVBoxLayout(inner);
    // The inner layout adds no margin of its own, leaving the space around the fields to the card.
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(16);
    // The fields are made without a parent; adding them to the layout gives them to the inner
    // widget.
    for (auto* field : {plain, valid, invalid})
        fields->addWidget(field);
    column->addWidget(new CardView(inner, 14, 12, true));
    auto* flat = new QLabel(QStringLiteral("A card without a shadow"));
    column->addWidget(new CardView(flat, 14, 12, false));
    // Takes up the spare height, so the cards stay at the top instead of being stretched.
    column->addStretch(1);
    return widget;
}

std::unique_ptr<QWidget> searchFieldAndToast() {
    auto widget = backdrop();
    auto* column = new QVBoxLayout(widget.get());
    column->addWidget(new ToolbarSearchField(QStringLiteral("Search meetings")));
    // A second field with text in it, to be compared with the empty one above, which shows its
    // placeholder.
    auto* filled = new ToolbarSearchField(QStringLiteral("Search meetings"));
    filled->updateText(QStringLiteral("title:budget review"));
    column->addWidget(filled);
    column->addStretch(1);
    // The toast is a child of the widget but is not added to the column, so it floats over the
    // content and moves nothing.
    auto* toast = new Toast(QMargins(8, 0, 8, 16), widget.get());
    toast->present(QStringLiteral("Failed to save the meeting. Your notes are still loaded; try again after "
                                  "resolving the database issue."));
    return widget;
}

// Two messages that stay until dismissed, over the start of a screen.
std::unique_ptr<QWidget> noticeBanner() {
    auto widget = backdrop();
    auto* column = new QVBoxLayout(widget.get());
    // Without margins the banner reaches the edges of the picture.
    column->setContentsMargins(0, 0, 0, 0);
    auto* banner = new NoticeBanner;
    banner->present(QStringLiteral("The notes database at /home/ada/Documents/BrindleQuorum/notes.sqlite is "
                                   "read-only, so new meetings and changes can't be saved. Make the file and its "
                                   "folder writable, then restart BrindleQuorum."));
    // Goes to the same banner while the first message is still up, so the picture shows how it
    // handles two.
    banner->present(QStringLiteral("Your settings could not be read and were reset to the defaults. The old "
                                   "settings file was kept at /home/ada/.config/BrindleQuorum/defaults.json.unreadable."));
    column->addWidget(banner);
    column->addWidget(new ToolbarSearchField(QStringLiteral("Search meetings")));
    column->addStretch(1);
    return widget;
}

// An entry holds a name, a builder and a size, with an optional last step. That step is needed for
// the toast, which would otherwise be caught partway through its slide.
std::vector<GalleryShot> shots() {
    return {{QStringLiteral("components-palette"), paletteSwatches, QSize(360, 640)},
            {QStringLiteral("components-buttons"), buttons, QSize(720, 340)},
            {QStringLiteral("components-text-fields-and-cards"), textFields, QSize(480, 460)},
            {QStringLiteral("components-search-field-and-toast"), searchFieldAndToast, QSize(600, 260),
             // The toast slides in.
             [](QWidget&) { Gallery::settle(400); }},
            {QStringLiteral("components-notice-banner"), noticeBanner, QSize(720, 260)}};
}
} // namespace

// Hands the table to the gallery; a new builder is not drawn until it has an entry there.
BQ_GALLERY_SHOTS(shots);
