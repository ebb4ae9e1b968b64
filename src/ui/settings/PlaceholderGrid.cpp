/*
 * Shows a fixed list of tokens in a grid whose column count follows the widget's width. The cells
 * are made once in the constructor; resizeEvent() turns each new width into a column count, and
 * arrange() moves the same cells to their new places when that count changes.
 */
#include "PlaceholderGrid.h"

#include "SettingsStyle.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// Token and description, in the order shown.
const std::pair<const char*, const char*> placeholders[] = {
    {"{{transcript}}", "Full meeting transcript"},
    {"{{user_notes}}", "Your manually entered notes"},
    {"{{meeting_title}}", "Meeting title"},
    {"{{duration}}", "Meeting duration (e.g. 5m 23s)"},
    {"{{date}}", "Meeting date and time"},
};

QWidget* cell(const QString& token, const QString& description, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* tokenLabel = SettingsStyle::plainLabel(token, cell, false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    tokenLabel->setFont(mono);
    tokenLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Short enough for the narrowest cell: one line each.
    auto* descriptionLabel = SettingsStyle::secondaryLabel(description, cell, false);
    descriptionLabel->setFont(SettingsStyle::font(cell, 11));
    layout->addWidget(tokenLabel);
    layout->addWidget(descriptionLabel);
    return cell;
}

} // namespace

PlaceholderGrid::PlaceholderGrid(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(columnSpacing);
    m_grid->setVerticalSpacing(10);
    // The columns follow the width given; they never hold the pane wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (const auto& [token, description] : placeholders)
        m_cells.append(cell(QString::fromLatin1(token), QString::fromLatin1(description), this));
    // m_columns starts at 0, so this first call passes the guard in arrange() and puts the cells
    // into the layout before a resize arrives.
    arrange(1);
}

int PlaceholderGrid::columnsFor(int width) {
    // n columns need n * 220 + (n - 1) * 12 pixels, hence one spacing added to the width. 452
    // gives 464 / 232 = 2 columns, 451 gives 1.
    return qMax(1, (width + columnSpacing) / (minimumCellWidth + columnSpacing));
}

void PlaceholderGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(columnsFor(event->size().width()));
}

void PlaceholderGrid::arrange(int columns) {
    if (columns == m_columns)
        return;
    // Takes the cells out of the layout only; they remain children of this widget.
    for (auto* each : m_cells)
        m_grid->removeWidget(each);
    // QGridLayout keeps its column count after cells leave, so going from 3 columns to 2 would
    // otherwise leave the third, empty one taking a share of the width.
    for (int column = 0; column < m_grid->columnCount(); ++column)
        m_grid->setColumnStretch(column, 0);
    // Fills row by row: with 2 columns, index 3 goes to row 1, column 1, and index 4 to row 2,
    // column 0.
    for (int index = 0; index < m_cells.size(); ++index)
        m_grid->addWidget(m_cells[index], index / columns, index % columns);
    // Equal columns: each cell takes its share of the width.
    for (int column = 0; column < columns; ++column)
        m_grid->setColumnStretch(column, 1);
    m_columns = columns;
}
