#pragma once

#include "APIProvider.h"

#include <QMap>
#include <QString>

#include <functional>
#include <set>

class QObject;

// Per provider, one kind of secret read from the keychain into a property at
// most once a run, and how that read meets the user's edits: an edit made
// while the keychain is being asked wins over the value that arrives, and the
// value that arrived is not written back when its delayed save comes round.
// Main thread only.
class ProviderSecretLoads {
public:
    // Answers from the keychain are dropped once `context` is gone.
    explicit ProviderSecretLoads(QObject* context);

    // Providers whose secret was read, or set without a read, in this run.
    const std::set<APIProvider>& loaded() const { return m_loaded; }
    bool isLoaded(APIProvider provider) const { return m_loaded.count(provider) > 0; }
    // The secret is known without a read (it was cleared): none is made.
    void markLoaded(APIProvider provider) { m_loaded.insert(provider); }
    // Loaded, and no read of it is still under way.
    bool isKnown(APIProvider provider) const;

    // Once a run: hands the account's text (empty when there is none) to
    // `apply`, at once when the keychain's cache knows it, else when the
    // keychain answers, unless edited() came first.
    void loadOnce(APIProvider provider, const QString& account, std::function<void(const QString&)> apply);
    void edited(APIProvider provider);

    // `value` has just been put into the property from the keychain.
    void delivered(APIProvider provider, const QString& value);
    // A change to `value` that is the delivery itself, seen while no save is
    // made yet: it needs no settling.
    void forgetDeliveryOf(APIProvider provider, const QString& value);
    // Whether a settled value is the one delivered from the keychain, which
    // then needs no saving. Every settling consumes the delivery, so a later
    // edit back to that value is saved.
    bool settlesDelivery(APIProvider provider, const QString& value);

private:
    QObject* m_context;
    std::set<APIProvider> m_loaded;
    // Providers whose secret is being read from the keychain.
    std::set<APIProvider> m_awaited;
    // Per provider, the value last delivered that has not settled yet.
    QMap<APIProvider, QString> m_delivered;
};
