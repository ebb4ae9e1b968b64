#include "Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {
// Gives each message the notification role that screen readers read out.
QAccessibleInterface* notificationInterface(const QString& className, QObject* object) {
    if (className != QLatin1String(Announcer::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
}
} // namespace

Announcer::Announcer(const QString& text, QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("announcement"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    setAccessibleName(text);
}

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
    for (qsizetype old = 0; old + keptMessages <= earlier.size(); ++old)
        earlier[old]->deleteLater();
    // Shown, it tells the bridge it starts showing: the event a screen reader reads a notification on.
    auto* message = new Announcer(text, window);
    message->show();
    QAccessibleEvent alert(message, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
