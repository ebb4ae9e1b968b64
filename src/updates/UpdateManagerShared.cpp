#include "UpdateManager.h"

#include "FeedUpdater.h"
#include "PackagedUpdater.h"

#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"

namespace {

// A build made with an update feed checks it; any other build is updated by
// the package it was installed with.
std::unique_ptr<Updater> buildUpdater(UserDefaults& defaults) {
    const QUrl feed(QStringLiteral(BQ_UPDATE_FEED_URL));
    if (feed.isEmpty())
        return std::make_unique<PackagedUpdater>(defaults);
    FeedUpdater::Options options;
    options.feedURL = feed;
    options.currentVersion = UpdateManager::buildVersion();
    return std::make_unique<FeedUpdater>(std::move(options), defaults);
}

} // namespace

UpdateManager& UpdateManager::shared() {
    return SharedInstance<UpdateManager>::get("UpdateManager");
}

std::unique_ptr<UpdateManager> UpdateManager::makeForThisBuild(UserDefaults& defaults) {
    return std::make_unique<UpdateManager>(buildUpdater(defaults), defaults, buildVersion());
}
