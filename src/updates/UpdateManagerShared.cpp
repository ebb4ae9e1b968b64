#include "UpdateManager.h"

#include "PackagedUpdater.h"

#include "platform/UserDefaults.h"

UpdateManager& UpdateManager::shared() {
    static auto* instance = new UpdateManager(std::make_unique<PackagedUpdater>(UserDefaults::standard()),
                                              UserDefaults::standard(), buildVersion());
    return *instance;
}
