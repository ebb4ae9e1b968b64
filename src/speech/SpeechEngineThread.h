#pragma once

#include <memory>

class QThread;

// The thread on which the app talks to speech workers and downloads models:
// process pipes and network replies are served there, never on the main
// thread. Started when made. Ending quits and joins it: objects on it whose
// deleteLater() came before are deleted as it ends, so its owner lets go of
// them first; one let go later stays until the process ends.
class SpeechEngineThread {
public:
    SpeechEngineThread();
    ~SpeechEngineThread();
    SpeechEngineThread(const SpeechEngineThread&) = delete;
    SpeechEngineThread& operator=(const SpeechEngineThread&) = delete;

    QThread* thread() const { return m_thread.get(); }

private:
    std::unique_ptr<QThread> m_thread;
};
