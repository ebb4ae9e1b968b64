#pragma once

#include "Subscription.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

struct Notification {
    QString name;
    QVariantMap userInfo;
};

// The command bus: named notifications with user-info maps. Observers always run
// on the main thread: a post from the main thread reaches them before post()
// returns, a post from any other thread is queued to the main thread.
// Thread-safe.
class NotificationCenter {
public:
    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    [[nodiscard]] Subscription addObserver(const QString& name, std::function<void(const Notification&)> observer);
    void post(const QString& name, const QVariantMap& userInfo = {});

private:
    using Observer = std::function<void(const Notification&)>;
    struct Registry {
        std::mutex mutex;
        std::uint64_t nextId = 0;
        std::multimap<QString, std::pair<std::uint64_t, std::shared_ptr<Observer>>> observers; // guarded by mutex
    };
    static void deliver(const std::shared_ptr<Registry>& registry, const Notification& notification);

    std::shared_ptr<Registry> m_registry = std::make_shared<Registry>();
};
