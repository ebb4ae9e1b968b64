/*
 * Fetches a release description over HTTP and turns the reply into one outcome. Both ways in, the
 * user's checkForUpdates and the timer-driven checkIfDue, lead to fetch, whose reply goes through
 * finish and outcomeOf to the checkFinished signal. m_checkContext marks the check under way, so
 * two never run at once, and m_reportCheck remembers whether the user waits for the answer.
 * Scheduled checks begin with start; a user's check works without it.
 */
#include "FeedUpdater.h"

#include "UpdateFeed.h"

#include "ai/ProviderRequest.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QNetworkAccessManager>

const QString FeedUpdater::lastAutomaticCheckKey = QStringLiteral("updates.lastAutomaticCheck");

FeedUpdater::FeedUpdater(Options options, UserDefaults& defaults, QObject* parent)
    : ReportingUpdater(defaults, parent), m_options(std::move(options)),
      m_network(new QNetworkAccessManager(this)), m_wakeTimer(m_options.timers(this)) {
    connect(m_wakeTimer, &SingleShotTimer::timeout, this, [this] {
        // The timer fires once per start, so it is set again before the check; otherwise the
        // schedule would end after one look.
        m_wakeTimer->start(m_options.wakeInterval);
        checkIfDue();
    });
}

FeedUpdater::~FeedUpdater() = default;

void FeedUpdater::start() {
    m_wakeTimer->start(m_options.wakeInterval);
    checkIfDue();
}

void FeedUpdater::checkForUpdates() {
    // A scheduled check under way answers the user's too.
    m_reportCheck = true;
    if (!isChecking())
        fetch();
}

void FeedUpdater::checkIfDue() {
    if (!automaticallyChecksForUpdates() || isChecking())
        return;
    UserDefaults& defaults = this->defaults();
    const QDateTime now = m_options.now();
    const QDateTime last =
        QDateTime::fromString(defaults.string(lastAutomaticCheckKey).value_or(QString()), Qt::ISODateWithMs);
    // A last check in the future means the clock was set back: waiting for it
    // could mean never checking again.
    const auto interval = std::chrono::duration_cast<std::chrono::seconds>(checkInterval).count();
    // A missing or unreadable date is invalid and makes the check due at once. With a last check
    // 86340 seconds ago the 86400 of a day are not reached and this returns; from 86400 on it goes
    // ahead.
    if (last.isValid() && last <= now && last.secsTo(now) < interval)
        return;
    // Stored before the answer is known, so a failed check also uses up the day. The user's own
    // checks skip this and leave the schedule as it is.
    defaults.set(lastAutomaticCheckKey, now.toUTC().toString(Qt::ISODateWithMs));
    fetch();
}

void FeedUpdater::fetch() {
    m_checkContext = std::make_unique<QObject>();
    ProviderRequest::Request request;
    request.url = m_options.feedURL;
    request.verb = "GET";
    request.headers = {{"Accept", "application/json"}};
    request.limit = ProviderRequest::Limit::total(m_options.timeout);
    ProviderRequest::send(*m_network, request, m_checkContext.get(),
                          [this](const ProviderReply& reply) { finish(reply); });
}

void FeedUpdater::finish(const ProviderReply& reply) {
    // Released rather than destroyed: the request is still delivering this reply.
    m_checkContext.release()->deleteLater();
    UpdateCheckOutcome outcome = outcomeOf(reply);
    // Read only now, so a user's request made while a scheduled check was running counts; clearing
    // it keeps the next scheduled check quiet.
    outcome.userInitiated = std::exchange(m_reportCheck, false);
    if (outcome.kind == UpdateCheckOutcome::Kind::failed)
        Log(QStringLiteral("FeedUpdater")).error("Update check failed: %s", qPrintable(outcome.message));
    if (outcome.userInitiated || outcome.kind == UpdateCheckOutcome::Kind::updateAvailable)
        emit checkFinished(outcome);
}

UpdateCheckOutcome FeedUpdater::outcomeOf(const ProviderReply& reply) const {
    UpdateCheckOutcome outcome;
    outcome.kind = UpdateCheckOutcome::Kind::failed;
    if (reply.timedOut) {
        outcome.message = QStringLiteral("The update server did not answer in time. Try again later.");
        return outcome;
    }
    // A success status with a broken transfer is a connection that failed half-way.
    if (!reply.statusCode || (reply.hasSuccessStatus() && reply.transferFailed())) {
        // Qt's words name the host and the protocol: the log has them.
        Log(QStringLiteral("FeedUpdater"))
            .error("The update server could not be reached: %s", qPrintable(reply.transferError.description));
        outcome.message = QStringLiteral(
            "The update server could not be reached. Check the internet connection, then try again later.");
        return outcome;
    }
    // The test above has returned for a missing status, so statusCode can be read here; a 404 is
    // reported by its number even if its transfer broke.
    if (!reply.hasSuccessStatus()) {
        outcome.message =
            QStringLiteral("The update server answered with HTTP status %1.").arg(*reply.statusCode);
        return outcome;
    }
    const auto feed = UpdateFeed::parse(reply.body);
    if (!feed) {
        outcome.message =
            QStringLiteral("The update server's answer is not an update description this version can read.");
        return outcome;
    }
    outcome.latestVersion = feed->versionText;
    // An equal or older feed version ends here too: with 1.4.0 on both sides the user is up to
    // date.
    if (!feed->isNewerThan(m_options.currentVersion)) {
        outcome.kind = UpdateCheckOutcome::Kind::upToDate;
        outcome.message =
            QStringLiteral("BrindleQuorum %1 is the newest version available.").arg(m_options.currentVersion);
        return outcome;
    }
    outcome.kind = UpdateCheckOutcome::Kind::updateAvailable;
    outcome.message = QStringLiteral("BrindleQuorum %1 is available. You have %2.")
                          .arg(feed->versionText, m_options.currentVersion);
    outcome.downloadURL = feed->downloadURL;
    outcome.releaseNotes = feed->releaseNotes;
    return outcome;
}
