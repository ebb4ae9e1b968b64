#include "UpdateManager.h"

#include "FeedUpdater.h"
#include "PackagedUpdater.h"

#include "platform/UserDefaults.h"

namespace {

// A build made with an update feed checks it; any other build is updated by
// the package it was installed with.
std::unique_ptr<Updater> buildUpdater() {
    const QUrl feed(QStringLiteral(BQ_UPDATE_FEED_URL));
    if (feed.isEmpty())
        return std::make_unique<PackagedUpdater>(UserDefaults::standard());
    FeedUpdater::Options options;
    options.feedURL = feed;
    options.currentVersion = UpdateManager::buildVersion();
    return std::make_unique<FeedUpdater>(std::move(options), UserDefaults::standard());
}

} // namespace

UpdateManager& UpdateManager::shared() {
    static auto* instance = new UpdateManager(buildUpdater(), UserDefaults::standard(), buildVersion());
    return *instance;
}
