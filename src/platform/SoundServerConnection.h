#pragma once

#include <QString>

#include <memory>

class PulseAudioContext;

// The application's connection to the sound server (PulseAudioContext), for as
// long as it lives. Work on the thread pool may still be using the connection
// as its owner ends (a permission check whose screen is already closed), so
// ending waits for the pool's work first; such work ends within the
// connection's timeout. Main thread.
class SoundServerConnection {
public:
    explicit SoundServerConnection(const QString& clientName);
    ~SoundServerConnection();
    SoundServerConnection(const SoundServerConnection&) = delete;
    SoundServerConnection& operator=(const SoundServerConnection&) = delete;

    PulseAudioContext& context() const { return *m_context; }

private:
    std::unique_ptr<PulseAudioContext> m_context;
};
