/*
 * Runs one named thread for as long as the object lives; destruction blocks until the thread has
 * ended.
 */
#include "SpeechEngineThread.h"

#include <QThread>

SpeechEngineThread::SpeechEngineThread() : m_thread(std::make_unique<QThread>()) {
    m_thread->setObjectName(QStringLiteral("com.brindlequorum.speechEngine"));
    m_thread->start();
}

SpeechEngineThread::~SpeechEngineThread() {
    m_thread->quit();
    m_thread->wait();
}
