/*
 * Replaces Qt's accessible view of the application with one that counts visible popups as extra
 * children. Popups are numbered after Qt's own windows, and child and indexOfChild must agree on
 * that numbering. The popup list is read anew on each call, so nothing has to be told when a menu
 * opens or closes.
 */
#include "AccessiblePopups.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QWidget>

namespace {

// Qt's application with its shown popups after its other windows.
class ApplicationWithPopups : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(popups().size()); }

    // With two windows and one popup, indexes 0 and 1 go to Qt and index 2 is the popup. A popup
    // may close between a reader's count and its request, so an index past the end gives null.
    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QWidget*> shown = popups();
        return index - windows < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index - windows))
                                               : nullptr;
    }

    // Qt's answer comes first; only what it does not know is sought among the popups. An object
    // that is no widget casts to null, which is not in the list, and so gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int index = QAccessibleApplication::indexOfChild(child);
        if (index >= 0 || !child)
            return index;
        const int popup = int(popups().indexOf(qobject_cast<QWidget*>(child->object())));
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + popup;
    }

private:
    static QList<QWidget*> popups() {
        QList<QWidget*> shown;
        // The window type is compared whole, because Qt's tooltip type contains the popup bits and
        // a bit test would let tooltips in.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->windowType() == Qt::Popup && window->isVisible())
                shown.append(window);
        return shown;
    }
};

// Null for any other object lets Qt go on to its other factories.
QAccessibleInterface* applicationFactory(const QString&, QObject* object) {
    return object && object == qApp ? new ApplicationWithPopups : nullptr;
}

} // namespace

namespace AccessiblePopups {

void install() {
    QAccessible::installFactory(&applicationFactory);
    // Qt's own reading of the application, when something asked for it already, gives way to this one.
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    // Qt caches one interface per object, so a new factory alone would not replace an existing
    // one. The old interface is deleted first, and the next query then builds this one.
    if (application && !dynamic_cast<ApplicationWithPopups*>(application)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(application));
        QAccessible::queryAccessibleInterface(qApp);
    }
}

} // namespace AccessiblePopups
