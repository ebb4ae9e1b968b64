// The user information of the local servers' addresses: kept in the keychain,
// out of the settings file.

#include "OpenAIManager.h"

#include "Debouncer.h"
#include "KeychainManager.h"
#include "ServerAddress.h"

#include "platform/UserDefaults.h"

void OpenAIManager::subscribeAddress(Published<QString>& property, const QString& key, APIProvider provider) {
    auto latest = std::make_shared<QString>();
    auto& debouncer = *m_debouncers.emplace_back(
        std::make_unique<Debouncer>(savingDelay, this, m_timers, [this, provider, key, latest] {
            addressSettled(provider, key, *latest);
        }));
    cancellables.push_back(property.subscribe([this, provider, latest, &debouncer](const QString& value) {
        // Typed while the keychain was being read: the edit wins.
        if (m_constructed)
            m_addresses.edited(provider);
        *latest = value;
        debouncer.schedule();
    }));
}

void OpenAIManager::addressSettled(APIProvider provider, const QString& key, const QString& value) {
    const auto parts = ServerAddress::split(value);
    m_defaults.set(key, parts.withoutUserInfo);
    if (m_addresses.settlesDelivery(provider, value))
        return;
    const QString account = *KeychainManager::addressAccount(provider);
    const bool userInfoKnown = m_addresses.isKnown(provider);
    if (!parts.userInfo.isEmpty())
        saveSecret(parts.userInfo, account);
    // The address as stored, before its user information was read back, keeps it.
    else if (userInfoKnown || value != m_storedAddresses.value(provider))
        removeSecret(account);
}

void OpenAIManager::loadAddressUserInfoIfNeeded(APIProvider provider) {
    const auto account = KeychainManager::addressAccount(provider);
    if (!account)
        return;
    m_addresses.loadOnce(provider, *account,
                         [this, provider](const QString& userInfo) { applyLoadedAddressUserInfo(provider, userInfo); });
}

void OpenAIManager::applyLoadedAddressUserInfo(APIProvider provider, const QString& userInfo) {
    auto& property = *addressProperty(provider);
    const QString address = ServerAddress::withUserInfo(property(), userInfo);
    if (address == property())
        return;
    m_addresses.delivered(provider, address);
    property.set(address);
}
