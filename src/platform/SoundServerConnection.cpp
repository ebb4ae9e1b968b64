/*
 * Creates the sound server context and keeps it until the pool's work is done.
 */
#include "SoundServerConnection.h"

#include "PulseAudioContext.h"
#include "ThreadPool.h"

SoundServerConnection::SoundServerConnection(const QString& clientName)
    : m_context(std::make_unique<PulseAudioContext>(clientName)) {}

SoundServerConnection::~SoundServerConnection() {
    // Members are destroyed after this body, so m_context outlives the wait.
    ThreadPool::waitForUtilityWork();
}
