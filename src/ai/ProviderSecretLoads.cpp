#include "ProviderSecretLoads.h"

#include "KeychainManager.h"

ProviderSecretLoads::ProviderSecretLoads(QObject* context) : m_context(context) {}

bool ProviderSecretLoads::isKnown(APIProvider provider) const {
    return m_loaded.count(provider) && !m_awaited.count(provider);
}

void ProviderSecretLoads::loadOnce(APIProvider provider, const QString& account,
                                   std::function<void(const QString&)> apply) {
    if (m_loaded.count(provider))
        return;
    m_loaded.insert(provider);
    if (const auto cached = KeychainManager::cached(account))
        return apply(cached->value_or(QString()));
    m_awaited.insert(provider);
    KeychainManager::readInBackground(account, m_context,
                                      [this, provider, apply = std::move(apply)](std::optional<QString> stored) {
                                          if (m_awaited.erase(provider))
                                              apply(stored.value_or(QString()));
                                      });
}

void ProviderSecretLoads::edited(APIProvider provider) {
    m_awaited.erase(provider);
}

void ProviderSecretLoads::delivered(APIProvider provider, const QString& value) {
    m_delivered.insert(provider, value);
}

void ProviderSecretLoads::forgetDeliveryOf(APIProvider provider, const QString& value) {
    const auto delivery = m_delivered.find(provider);
    if (delivery != m_delivered.end() && *delivery == value)
        m_delivered.erase(delivery);
}

bool ProviderSecretLoads::settlesDelivery(APIProvider provider, const QString& value) {
    const auto delivery = m_delivered.find(provider);
    if (delivery == m_delivered.end())
        return false;
    const bool cameFromStore = *delivery == value;
    m_delivered.erase(delivery);
    return cameFromStore;
}
