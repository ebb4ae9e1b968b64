#pragma once

class UserDefaults;

// The two automatic-update flags of this program's updaters, kept in the user's
// settings. Thread-safe as the settings are.
class UpdaterSettings {
public:
    explicit UpdaterSettings(UserDefaults& defaults) : m_defaults(defaults) {}

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool enabled);
    bool automaticallyDownloadsUpdates() const;
    void setAutomaticallyDownloadsUpdates(bool enabled);

    UserDefaults& defaults() const { return m_defaults; }

private:
    UserDefaults& m_defaults;
};
