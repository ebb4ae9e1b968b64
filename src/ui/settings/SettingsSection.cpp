/*
 * Builds a form section as a column of header label, card and footer label, and offers a helper
 * for rows of a title and a control. The card wraps a body widget whose layout is m_rows; callers
 * add their rows to it through content(). Header and footer texts live in their labels, which the
 * getters read back.
 */
#include "SettingsSection.h"

#include "SettingsStyle.h"

#include "ui/components/CardView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingsSection::SettingsSection(const QString& header, QWidget* parent)
    : QWidget(parent), m_header(SettingsStyle::secondaryLabel(header, this)), m_rows(new QVBoxLayout),
      m_footer(SettingsStyle::secondaryLabel(QString(), this)) {
    // Created without a parent and handed to the card; setLayout makes it the owner of m_rows.
    auto* body = new QWidget;
    body->setLayout(m_rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(10);
    auto* card = new CardView(body, 14, 10, false, this);
    m_header->setFont(SettingsStyle::font(this, 13, QFont::DemiBold));
    m_header->setContentsMargins(4, 0, 0, 0);
    m_footer->setFont(SettingsStyle::font(this, 12));
    m_footer->setContentsMargins(4, 0, 4, 0);
    // A hidden widget takes no room in a box layout, so an unused footer adds neither its height
    // nor the 6 pixel spacing.
    m_footer->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_header);
    layout->addWidget(card);
    layout->addWidget(m_footer);
}

void SettingsSection::setHeader(const QString& header) {
    m_header->setText(header);
}

QString SettingsSection::header() const {
    return m_header->text();
}

void SettingsSection::setFooter(const QString& footer) {
    m_footer->setText(footer);
    m_footer->setVisible(!footer.isEmpty());
}

QString SettingsSection::footer() const {
    return m_footer->text();
}

QVBoxLayout* SettingsSection::content() const {
    return m_rows;
}

// The control must not be null, as its size policy is read here. Adding it to the layout makes the
// row its parent, so it is deleted with the row.
QWidget* SettingsSection::row(const QString& title, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* label = SettingsStyle::plainLabel(title, row, false);
    // With a buddy set, an ampersand in the title makes the next character a shortcut that moves
    // the focus to the control.
    label->setBuddy(control);
    layout->addWidget(label);
    // Fields take the row's width; pickers keep their own, at the right.
    if (control->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) {
        layout->addWidget(control, 1);
    } else {
        // A control with a Fixed policy, such as SettingsToggle, comes here: the stretch takes the
        // spare width and pushes it right.
        layout->addStretch(1);
        layout->addWidget(control);
    }
    return row;
}
