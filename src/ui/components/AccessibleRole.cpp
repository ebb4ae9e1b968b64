/*
 * Gives widgets a chosen screen reader role without changing their looks. AccessibleRole::set
 * stores the role as a property on the widget, and roleFactory reads it when Qt first asks for the
 * widget's interface. Qt caches that interface, so the property has to be there before the first
 * query. Buttons marked as page tabs get PageTabInterface, which derives name, selection and press
 * from the live button; other marked widgets get Qt's plain interface with the role.
 */
#include "AccessibleRole.h"

#include <QAccessibleWidget>

namespace {

// The role a widget reads as, kept on the widget for the factory.
const char* const roleProperty = "accessibleRole";

class PageTabInterface : public QAccessibleWidget {
public:
    explicit PageTabInterface(QAbstractButton* tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}

    // A name set explicitly on the widget wins; the button's label fills in only when there is
    // none.
    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = tab()->text();
        return text;
    }

    // Selected and checked both come from the button, so they cannot disagree.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = tab()->isChecked();
        state.checkable = true;
        state.checked = tab()->isChecked();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    // Goes through click, so a press by a screen reader sends the same signals as one by mouse.
    void doAction(const QString& action) override {
        if (action == pressAction())
            tab()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the constructor accepts nothing but a QAbstractButton.
    QAbstractButton* tab() const { return static_cast<QAbstractButton*>(object()); }
};

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    const QVariant role = widget ? widget->property(roleProperty) : QVariant();
    // A widget that never went through set has no such property, and null leaves it to Qt's own
    // reading.
    if (!role.isValid())
        return nullptr;
    auto* tab = qobject_cast<QAbstractButton*>(widget);
    if (tab && role.toInt() == QAccessible::PageTab)
        return new PageTabInterface(tab);
    // A page tab role on a widget that is no button ends here too: it keeps the role but has no
    // selection or press of its own.
    return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
}

} // namespace

namespace AccessibleRole {

void set(QWidget& widget, QAccessible::Role role) {
    // The static initialiser installs the factory once, on the first call, however many widgets
    // are marked.
    static const bool installed = [] {
        QAccessible::installFactory(&roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget.setProperty(roleProperty, int(role));
    auto* tab = qobject_cast<QAbstractButton*>(&widget);
    if (!tab || role != QAccessible::PageTab)
        return;
    // Qt tells of the checked state; a tab's selection follows it.
    QObject::connect(tab, &QAbstractButton::toggled, tab, [tab] {
        QAccessible::State changed;
        // The flags name what changed, not the new value: selected is true here also when the tab
        // is unchecked, and a reader fetches the value from state().
        changed.selected = true;
        QAccessibleStateChangeEvent event(tab, changed);
        QAccessible::updateAccessibility(&event);
    });
}

} // namespace AccessibleRole

PageTabButton::PageTabButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCheckable(true);
    AccessibleRole::set(*this, QAccessible::PageTab);
}
