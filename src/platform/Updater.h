#pragma once

#include <QObject>

// The software-update facility: a started updater with two automatic flags and
// a user-initiated check that shows its own outcome to the user.
//
// Main thread only.
class Updater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Updater() override = default;

    virtual void start() = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool enabled) = 0;
    virtual bool canCheckForUpdates() const = 0;
    // Starts a check the user asked for; the updater tells the user the outcome.
    virtual void checkForUpdates() = 0;
};
