/*
 * Tests a value wrapper that notifies its subscribers, and an object that owns several of them.
 * Subscribing delivers the current value at once; an assignment delivers the new value before
 * storing it, so a subscriber that reads the property still sees the old one. In an owning object,
 * a will-change signal comes before that delivery.
 */
#include "platform/ObservableObject.h"
#include "platform/Published.h"

#include <QTest>

namespace {
struct Model : ObservableObject {
    // Passing *this ties the property to its owner, whose will-change signal then fires on
    // assignment.
    Published<int> count{*this, 1};
    Published<QString> name{*this};
};
} // namespace

class tst_Published : public QObject {
    Q_OBJECT
private slots:
    void newSubscriberGetsTheCurrentValueAtOnce() {
        Published<QString> title(QStringLiteral("first"));
        QStringList seen;
        auto subscription = title.subscribe([&](const QString& v) { seen << v; });
        QCOMPARE(seen, QStringList{"first"});
    }

    void assignmentsReachSubscribersBeforeTheValueIsStored() {
        Published<int> value(1);
        QList<QPair<int, int>> seen; // (delivered, held during delivery)
        auto subscription = value.subscribe([&](const int& v) { seen.append({v, value.value()}); });
        value = 2;
        value = 2; // unchanged values are delivered too
        QCOMPARE(seen, (QList<QPair<int, int>>{{1, 1}, {2, 1}, {2, 2}}));
        QCOMPARE(value.value(), 2);
    }

    void observableObjectSignalsBeforeAnyPropertyChanges() {
        Model model;
        QStringList events;
        auto will = model.subscribeWillChange([&] { events << QStringLiteral("will:%1").arg(model.count.value()); });
        auto did = model.count.subscribe([&](const int& v) { events << QStringLiteral("value:%1").arg(v); });
        // Drops the value:1 entry that subscribing to count delivered.
        events.clear();
        model.count = 5;
        model.name = QStringLiteral("x");
        // The third event comes from assigning name and reads count as 5, stored by then. Nothing
        // follows it because name has no value subscriber.
        QCOMPARE(events, (QStringList{"will:1", "value:5", "will:5"}));
    }

    void cancelledSubscriptionsHearNothing() {
        Published<int> value(0);
        int calls = 0;
        Subscription first = value.subscribe([&](const int&) { ++calls; });
        Subscription second;
        second = value.subscribe([&](const int& v) {
            ++calls;
            if (v == 1)
                first.cancel(); // cancelled mid-delivery: not called for this value afterwards
        });
        // Subscribing already called each lambda once with 0, so the count restarts here.
        calls = 0;
        value = 1; // first (1), second (1) cancels first
        value = 2; // second only
        QCOMPARE(calls, 3);
        second.cancel();
        value = 3;
        QCOMPARE(calls, 3);
    }

    void subscriptionOutlivingItsPropertyIsHarmless() {
        // Declared outside the inner block so that cancel() runs after the property is destroyed.
        Subscription subscription;
        {
            Published<int> value(0);
            subscription = value.subscribe([](const int&) {});
        }
        subscription.cancel();
    }
};

QTEST_GUILESS_MAIN(tst_Published)
#include "tst_Published.moc"
