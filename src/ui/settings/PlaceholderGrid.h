#pragma once

#include <QWidget>

class QGridLayout;

// The template placeholders the prompt pane lists, each a token over its
// description, in as many columns of at least 220 pixels as the width holds.
class PlaceholderGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumCellWidth = 220;
    static constexpr int columnSpacing = 12;

    explicit PlaceholderGrid(QWidget* parent = nullptr);

    int columnCount() const { return m_columns; }
    // How many cells of at least minimumCellWidth fit into `width`, at least one.
    static int columnsFor(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    QGridLayout* m_grid;
    QList<QWidget*> m_cells;
    int m_columns = 0;
};
