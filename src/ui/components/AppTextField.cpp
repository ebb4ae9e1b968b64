/*
 * Builds a labelled entry from Qt widgets and paints the input row itself. The icon and validation
 * setters store their state and end in refresh(), which derives colours, symbols and visibility
 * from it. The row keeps a reference back to the field and asks it for border colour and focus at
 * each paint, so a change in either must be followed by m_row->update(). The message's height
 * depends on the field's width and is worked out again by fitMessage() on every resize and
 * refresh.
 */
#include "AppTextField.h"

#include "Color.h"
#include "FocusRing.h"
#include "PaletteRestyler.h"
#include "SymbolIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int rowRadius = 8;

// The input row: a rounded fill with a 1-point outline in the row's colour,
// and the focus ring while the entry has the keyboard.
class InputRow : public QWidget {
public:
    // Only the reference is stored: the row is built before the field's m_edit is set, so the
    // field may be read in paintEvent but not here.
    explicit InputRow(const AppTextField& field, QWidget* parent) : QWidget(parent), m_field(field) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A pen 1 wide is centred on its path, so the half-unit inset keeps the whole outline
        // inside the widget: a row 200 wide gets a path from 0.5 to 199.5.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), rowRadius, rowRadius);
        painter.fillPath(path, Color::inputBackground());
        painter.setPen(QPen(m_field.borderColor(), 1));
        painter.drawPath(path);
        if (m_field.lineEdit()->hasFocus())
            FocusRing::paint(painter, QRectF(rect()), rowRadius);
    }

private:
    const AppTextField& m_field;
};

QLabel* plainLabel(QWidget* parent, int pixelSize) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

QLabel* symbolLabel(QWidget* parent, int size) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Members initialise in the order the header declares them, so m_row exists before the widgets
// parented to it, and m_messageRow before its two labels. Reordering those fields would pass on a
// parent that is not yet set.
AppTextField::AppTextField(const QString& title, const QString& placeholder, QWidget* parent)
    : QWidget(parent), m_title(plainLabel(this, 12)), m_row(new InputRow(*this, this)),
      m_icon(symbolLabel(m_row, 16)), m_edit(new QLineEdit(m_row)), m_status(symbolLabel(m_row, 16)),
      m_messageRow(new QWidget(this)), m_messageIcon(symbolLabel(m_messageRow, 12)),
      m_message(plainLabel(m_messageRow, 12)) {
    setTitle(title);

    m_edit->setPlaceholderText(placeholder);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Transparent, so that the rounded fill painted by the row shows through the entry.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    connect(m_edit, &QLineEdit::textChanged, this, &AppTextField::textChanged);
    m_edit->installEventFilter(this);

    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    row->addWidget(m_icon);
    row->addWidget(m_edit, 1);
    row->addWidget(m_status);

    auto* message = new QHBoxLayout(m_messageRow);
    message->setContentsMargins(0, 4, 0, 0);
    message->setSpacing(4);
    message->addWidget(m_messageIcon);
    message->addWidget(m_message, 1);
    m_message->setWordWrap(true);

    // The entry keeps its height whatever shows under it.
    m_row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_title);
    column->addWidget(m_row);
    column->addWidget(m_messageRow);

    // Colours end up inside style sheets and pixmaps, which a new palette does not alter, so
    // refresh() is handed over to be run again. The first refresh() must follow the layouts,
    // because fitMessage() reads the message row's spacing.
    PaletteRestyler::attach(this, [this] { refresh(); });
    refresh();
}

QString AppTextField::text() const {
    return m_edit->text();
}

QString AppTextField::title() const {
    return m_title->text();
}

void AppTextField::setTitle(const QString& title) {
    m_title->setText(title);
    // The entry reads as the title above it.
    m_edit->setAccessibleName(title);
}

// A wrapped message asks for its lines at the field's width: a layout that
// places the field by its size hint would otherwise take them from the entry.
void AppTextField::fitMessage() {
    // In a field 300 wide, the icon's 12 and the spacing of 4 leave 284 for the text. Without a
    // usable width the minimum height drops to 0.
    const int width = this->width() - m_messageIcon->width() - m_messageRow->layout()->spacing();
    m_message->setMinimumHeight(width > 0 ? std::max(0, m_message->heightForWidth(width)) : 0);
}

void AppTextField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitMessage();
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
    // A focus change repaints the entry, not the row around it where the ring is drawn. The event
    // is only observed and still reaches the entry.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_row->update();
    return QWidget::eventFilter(watched, event);
}

void AppTextField::setText(const QString& text) {
    // An owner that writes the text back while handling textChanged would otherwise send the
    // cursor to the end during typing.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void AppTextField::setSecure(bool secure) {
    m_edit->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

bool AppTextField::isSecure() const {
    return m_edit->echoMode() == QLineEdit::Password;
}

void AppTextField::setIcon(const QString& symbol) {
    m_iconSymbol = symbol;
    refresh();
}

void AppTextField::setValidation(bool showValidation, bool isValid, const QString& validationMessage) {
    m_showValidation = showValidation;
    m_isValid = isValid;
    m_message->setText(validationMessage);
    refresh();
}

QColor AppTextField::borderColor() const {
    if (!m_showValidation)
        return Color::inputBorder();
    return m_isValid ? Color::success() : Color::error();
}

void AppTextField::refresh() {
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(Color::css(Color::secondaryText())));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(Color::css(Color::error())));
    QPalette text = m_edit->palette();
    text.setColor(QPalette::Text, Color::primaryText());
    text.setColor(QPalette::PlaceholderText, Color::secondaryText());
    m_edit->setPalette(text);

    // A hidden label takes no room in the layout, so without a symbol the entry starts at the
    // row's left margin.
    m_icon->setVisible(!m_iconSymbol.isEmpty());
    if (!m_iconSymbol.isEmpty())
        m_icon->setPixmap(SymbolIcon::named(m_iconSymbol, Color::secondaryText()).pixmap(16, 16));

    m_status->setVisible(m_showValidation);
    if (m_showValidation)
        m_status->setPixmap(m_isValid
                                ? SymbolIcon::named(QStringLiteral("checkmark.circle.fill"), Color::success()).pixmap(16, 16)
                                : SymbolIcon::named(QStringLiteral("xmark.circle.fill"), Color::error()).pixmap(16, 16));

    // The stored message stays hidden while the value is valid or validation is off. Its height is
    // measured after the new text and style are in place.
    m_messageRow->setVisible(m_showValidation && !m_isValid);
    fitMessage();
    m_messageIcon->setPixmap(
        SymbolIcon::named(QStringLiteral("exclamationmark.triangle.fill"), Color::error()).pixmap(10, 10));
    m_row->update();
}
