#include "SidebarTabList.h"

#include "ui/components/Color.h"
#include "ui/components/FocusRing.h"
#include "ui/components/PaletteRestyler.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

SidebarTabList::SidebarTabList(QWidget* parent) : QListWidget(parent) {
    // Its rows are the window's tabs; the list reads as the column it is.
    setAccessibleName(QStringLiteral("Sidebar"));
    setFocusPolicy(Qt::TabFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(18, 18));
    setSpacing(1);
    connect(this, &QListWidget::itemClicked, this, &SidebarTabList::rowChosen);
    PaletteRestyler::attach(this, [this] { restyle(); });
    restyle();
}

void SidebarTabList::restyle() {
    // The list draws its own focus ring, not the style's dotted one.
    setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: %1; outline: 0; }"
                                 "QListWidget::item { padding: 4px 8px; border-radius: %3px; }"
                                 "QListWidget::item:selected { background: %2; color: %1; }")
                      .arg(Color::css(Color::primaryText()), Color::css(Color::withOpacity(Color::primaryText(), 0.1)))
                      .arg(cornerRadius));
}

QItemSelectionModel::SelectionFlags SidebarTabList::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
    // The highlight shows the tab on screen, so only a choice moves it.
    if (event && event->type() == QEvent::KeyPress)
        return QItemSelectionModel::NoUpdate;
    return QListWidget::selectionCommand(index, event);
}

void SidebarTabList::keyPressEvent(QKeyEvent* event) {
    // A key pressed here shows where the keyboard is, however the focus came.
    if (!m_keyboardFocus) {
        m_keyboardFocus = true;
        viewport()->update();
    }
    const bool chooses = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                         event->key() == Qt::Key_Enter;
    if (chooses && event->modifiers() == Qt::NoModifier && currentItem()) {
        emit rowChosen(currentItem());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void SidebarTabList::focusInEvent(QFocusEvent* event) {
    const auto reason = event->reason();
    const bool tabbed = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    // The ring shows where the keyboard is, not where the window put the focus;
    // a window or menu that hands the focus back leaves it as it was.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        m_keyboardFocus = tabbed || reason == Qt::ShortcutFocusReason;
    // Tab arrives at the tab on screen, wherever the keyboard was left before.
    const auto selected = selectedItems();
    if (tabbed && !selected.isEmpty())
        setCurrentItem(selected.first(), QItemSelectionModel::NoUpdate);
    QListWidget::focusInEvent(event);
    viewport()->update();
}

void SidebarTabList::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    viewport()->update();
}

void SidebarTabList::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    if (!hasFocus() || !m_keyboardFocus || !currentItem())
        return;
    QPainter painter(viewport());
    FocusRing::paint(painter, QRectF(visualItemRect(currentItem())), cornerRadius);
}
