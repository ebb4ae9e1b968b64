#pragma once

#include <QList>

#include <functional>

// The fraction of a model's bytes on disk, told to every listener of one
// download: it only ever grows, in steps of at least a thousandth, and 1.0 is
// kept for complete(), when every file is checked and in place.
class ModelDownloadProgress {
public:
    using Listener = std::function<void(double)>;

    explicit ModelDownloadProgress(Listener first);

    // A listener that joins late hears the fraction reached so far at once.
    void add(Listener listener);
    void setTotal(qint64 bytes);
    // Bytes written (positive) or thrown away (negative); a loss is made up
    // before the fraction moves again.
    void changeBy(qint64 bytes);
    // Tells the listeners the current fraction if it has grown enough.
    void report();
    void complete();

private:
    QList<Listener> m_listeners;
    qint64 m_total = 0;
    qint64 m_done = 0;
    double m_reported = -1;
};
