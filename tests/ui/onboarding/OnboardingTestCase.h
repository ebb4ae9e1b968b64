#pragma once

#include "OnboardingTestbed.h"

#include "ai/StoredCredentials.h"
#include "support/TemporaryHome.h"

#include <QObject>
#include <QTest>

#include <memory>

// The frame of the onboarding's tests. They rewrite the provider credentials
// of the test keyring, so they run only inside the private session of
// scripts/with-test-services; in a temporary home; and each test function
// with a sound server that never answers, so the permission flags are the
// test's unless it brings a sound server of its own.
class OnboardingTestCase : public QObject {
    Q_OBJECT
protected:
    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<SilentSoundServer> m_sound;

protected slots:
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring and sound server of scripts/with-test-services");
        m_home = std::make_unique<TemporaryHome>();
    }
    void init() { m_sound = std::make_unique<SilentSoundServer>(); }
    void cleanup() { m_sound.reset(); }
};
