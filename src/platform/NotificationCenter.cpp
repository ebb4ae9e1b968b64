/*
 * Keeps observers by name in a registry and hands each posted notification to those registered
 * under its name. A post on the main thread goes straight to deliver(), while one from elsewhere
 * queues a copy first. Removal and queued delivery hold the registry only weakly, so either does
 * nothing once the center is gone.
 */
#include "NotificationCenter.h"

#include "MainThread.h"
#include "SharedInstance.h"

#include <vector>

NotificationCenter& NotificationCenter::defaultCenter() {
    return SharedInstance<NotificationCenter>::get("NotificationCenter");
}

Subscription NotificationCenter::addObserver(const QString& name, std::function<void(const Notification&)> observer) {
    std::lock_guard lock(m_registry->mutex);
    const auto id = m_registry->nextId++;
    m_registry->observers.emplace(name, std::make_pair(id, std::make_shared<Observer>(std::move(observer))));
    std::weak_ptr<Registry> weak = m_registry;
    return Subscription([weak, name, id] {
        auto registry = weak.lock();
        if (!registry)
            return;
        std::lock_guard lock(registry->mutex);
        auto [begin, end] = registry->observers.equal_range(name);
        // Several observers may share a name, so the id picks out this one: with ids 0 and 1 under
        // one name, ending the second erases only id 1.
        for (auto it = begin; it != end; ++it) {
            if (it->second.first == id) {
                registry->observers.erase(it);
                return;
            }
        }
    });
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    Notification notification{name, userInfo};
    if (MainThread::isCurrent()) {
        deliver(m_registry, notification);
        return;
    }
    std::weak_ptr<Registry> weak = m_registry;
    MainThread::post([weak, notification] {
        if (auto registry = weak.lock())
            deliver(registry, notification);
    });
}

void NotificationCenter::deliver(const std::shared_ptr<Registry>& registry, const Notification& notification) {
    // The matches are copied under the mutex but called without it: the mutex is not recursive, so
    // an observer that adds, removes or posts would otherwise deadlock. The shared pointers keep
    // an observer alive even if it is removed during its own call.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Observer>>> matching;
    {
        std::lock_guard lock(registry->mutex);
        auto [begin, end] = registry->observers.equal_range(notification.name);
        for (auto it = begin; it != end; ++it)
            matching.push_back(it->second);
    }
    for (const auto& [id, observer] : matching) {
        // An observer removed by an earlier one during this delivery is skipped.
        bool stillRegistered = false;
        {
            std::lock_guard lock(registry->mutex);
            auto [begin, end] = registry->observers.equal_range(notification.name);
            for (auto it = begin; it != end && !stillRegistered; ++it)
                stillRegistered = it->second.first == id;
        }
        if (stillRegistered)
            (*observer)(notification);
    }
}
