#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>

// Lets the answers already given run to their end: the pool's work (where fake
// recognizers answer and files are handed over) and what it posted to the main
// thread. What a test finds has not happened by then, no answer given so far
// will make happen later.
inline bool settlePendingWork() {
    if (!QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}
