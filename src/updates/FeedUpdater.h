#pragma once

#include "ReportingUpdater.h"

#include "platform/SingleShotTimer.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QObject;
struct ProviderReply;

// The updater of a build that has an update feed: it fetches the feed's small
// JSON description of the newest release and compares it with this build's
// version. A check the user asks for always reports its outcome; while automatic
// checks are on, one check a day runs by itself and reports only a newer version.
// It never downloads or installs anything: the user follows the download address.
//
// The day is measured on the injected clock between checks, and the last
// automatic check is kept in the settings, so the schedule outlives a restart.
//
// Main thread only.
class FeedUpdater : public ReportingUpdater {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    struct Options {
        QUrl feedURL;
        QString currentVersion;
        // A check that has not finished by then fails with a message.
        std::chrono::milliseconds timeout = std::chrono::seconds(20);
        Clock now = [] { return QDateTime::currentDateTimeUtc(); };
        // How often it looks whether a day has passed since the last automatic check.
        std::chrono::milliseconds wakeInterval = std::chrono::hours(1);
        // Run the waits between those looks.
        SingleShotTimer::Factory timers = SingleShotTimer::system();
    };

    static constexpr std::chrono::hours checkInterval{24};
    static const QString lastAutomaticCheckKey;

    FeedUpdater(Options options, UserDefaults& defaults, QObject* parent = nullptr);
    ~FeedUpdater() override;

    void start() override;
    void checkForUpdates() override;

    bool isChecking() const { return m_checkContext != nullptr; }

private:
    void checkIfDue();
    void fetch();
    void finish(const ProviderReply& reply);
    UpdateCheckOutcome outcomeOf(const ProviderReply& reply) const;

    Options m_options;
    QNetworkAccessManager* m_network;
    SingleShotTimer* m_wakeTimer;
    // Lives while a check is under way; its end aborts the request.
    std::unique_ptr<QObject> m_checkContext;
    bool m_reportCheck = false;
};
