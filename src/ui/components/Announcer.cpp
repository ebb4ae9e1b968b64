/*
 * Turns each message into a short-lived object that a screen reader sees as a notification.
 * announce first makes sure the factory is installed, then retires old messages, creates the new
 * one under the window and sends its events. Qt answers those events by asking the factory for a
 * Notification, which reads its text from the Announcer. The window owns the messages, so any that
 * remain go with it.
 */
#include "Announcer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

namespace {
// A message as a screen reader sees it: a notification named with its text,
// in its window.
class Notification : public QAccessibleObject {
public:
    explicit Notification(Announcer* message) : QAccessibleObject(message) {}

    // The message's QObject parent is its window, which gives the notification its place in the
    // accessible tree.
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? static_cast<Announcer*>(object())->text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
};

QAccessibleInterface* notificationInterface(const QString& className, QObject* object) {
    // Qt offers a factory each class name in an object's ancestry, so the name decides, and a
    // match makes the cast below valid.
    if (className != QLatin1String(Announcer::staticMetaObject.className()))
        return nullptr;
    return new Notification(static_cast<Announcer*>(object));
}
} // namespace

Announcer::Announcer(const QString& text, QWidget* window) : QObject(window), m_text(text) {}

void Announcer::announce(QWidget* from, const QString& text) {
    if (!from || text.isEmpty())
        return;
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(notificationInterface);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    QWidget* window = from->window();
    const auto earlier = window->findChildren<Announcer*>(Qt::FindDirectChildrenOnly);
    // Makes room for the new message, oldest first: with 5 earlier ones, 0 + 5 <= 5 retires one,
    // and the new message brings the count back to 5. Deletion waits for the event loop, so a
    // retired message may still be listed at the next call; it is then simply marked again.
    for (qsizetype old = 0; old + keptMessages <= earlier.size(); ++old)
        earlier[old]->deleteLater();
    auto* message = new Announcer(text, window);
    // Both events need the finished object, since a reader may ask for its text while the event is
    // being delivered.
    for (const QAccessible::Event told : {QAccessible::ObjectShow, QAccessible::Alert}) {
        QAccessibleEvent event(message, told);
        QAccessible::updateAccessibility(&event);
    }
}
