#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// Points HOME, the XDG folders and TMPDIR at a fresh temporary folder for the
// lifetime of the object, so a test never touches the real user's files.
// Create it before anything reads those variables (first thing in initTestCase).
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    QString path() const { return m_dir.path(); }

    // This process's environment with HOME and the XDG folders pointed at
    // `root`, for a child process that should live in a home of its own.
    static QProcessEnvironment environmentFor(const QString& root);
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QByteArrayList m_saved;
};
