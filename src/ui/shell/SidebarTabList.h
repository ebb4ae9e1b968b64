#pragma once

#include <QListWidget>

// The sidebar's tab rows in their look, as the keyboard meets them: Tab
// reaches the list and puts the keyboard on the shown tab's row, Up and Down
// move it, and Space or Return chooses that row, as a click does. Moving the
// keyboard alone never switches the tab, and the row it is on wears the focus
// ring. A click leaves the focus where the user was typing.
//
// Main thread only.
class SidebarTabList : public QListWidget {
    Q_OBJECT
public:
    // The rows' corner radius, which the ring follows.
    static constexpr int cornerRadius = 6;

    explicit SidebarTabList(QWidget* parent = nullptr);

signals:
    // A row chosen with the mouse or the keyboard.
    void rowChosen(QListWidgetItem* item);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    bool m_keyboardFocus = false;
};
