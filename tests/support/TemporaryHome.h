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

    // Makes the application `desktopId`, described by the desktop entry
    // `entry`, the https handler of this home; true once the desktop's lookup
    // (DefaultBrowser) finds it, which its file monitor may take a moment to tell.
    bool chooseDefaultBrowser(const QByteArray& desktopId, const QByteArray& entry) const;

private:
    QTemporaryDir m_dir;
    QByteArrayList m_saved;
};
