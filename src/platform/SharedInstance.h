#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The one instance of T for the process, as the application's composition root
// (CompositionRoot, made by AppMain) or a test registered it; T::shared()
// returns it. The root may register an Owner instead, which makes the instance
// at the first ask (on the main thread) and keeps it. Asking while
// nothing is registered is a wiring fault: the program ends with a message that
// names the type, instead of building a default instance out of the root's sight.
//
// A Registration lasts as long as it lives and then puts back whatever was
// registered before it, so a test can register its own over another. Register
// on the main thread before anything asks; reading a made instance is thread-safe.
template <class T>
class SharedInstance {
public:
    class Owner;

    static T& get(const char* typeName) {
        if (T* instance = s_instance.load())
            return *instance;
        if (!s_owner)
            qFatal("%s::shared() was asked for, but the application registered none", typeName);
        return s_owner->get();
    }

    class Registration {
    public:
        explicit Registration(T& instance) : Registration(&instance, nullptr) {}
        explicit Registration(Owner& owner) : Registration(nullptr, &owner) {}
        ~Registration() {
            s_instance = m_previousInstance;
            s_owner = m_previousOwner;
        }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        Registration(T* instance, Owner* owner)
            : m_previousInstance(s_instance.exchange(instance)), m_previousOwner(std::exchange(s_owner, owner)) {}

        T* m_previousInstance;
        Owner* m_previousOwner;
    };

    // Owns the instance it registers, made by `make` at the first get() (its own
    // or shared()'s). It ends the registration, then deletes the instance.
    class Owner {
    public:
        using Make = std::function<std::unique_ptr<T>()>;

        explicit Owner(Make make) : m_make(std::move(make)) { m_registration.emplace(*this); }
        ~Owner() {
            m_registration.reset();
            m_instance.reset();
        }
        Owner(const Owner&) = delete;
        Owner& operator=(const Owner&) = delete;

        T& get() {
            if (!m_instance) {
                m_instance = m_make();
                // Unless another registration stands over this one for now.
                if (s_owner == this)
                    s_instance = m_instance.get();
            }
            return *m_instance;
        }
        bool isMade() const { return m_instance != nullptr; }

    private:
        Make m_make;
        std::unique_ptr<T> m_instance;
        std::optional<Registration> m_registration;
    };

private:
    static inline std::atomic<T*> s_instance{nullptr};
    static inline Owner* s_owner = nullptr;
};
