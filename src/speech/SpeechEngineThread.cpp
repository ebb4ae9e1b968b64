#include "SpeechEngineThread.h"

#include <QThread>

QThread* speechEngineThread() {
    // Never stopped: worker pipes and downloads may be in use until the program ends.
    static QThread* thread = [] {
        auto* started = new QThread;
        started->setObjectName(QStringLiteral("com.brindlequorum.speechEngine"));
        started->start();
        return started;
    }();
    return thread;
}
