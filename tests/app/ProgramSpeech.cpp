/*
 * Sets up the speech side of a test through files and one environment variable. One function
 * copies the model into the program's home; the others write a shell script that stands in front
 * of the worker and name it in this process's environment.
 */
#include "ProgramSpeech.h"

#include "BuiltProgram.h"

#include <QDir>
#include <QFile>

namespace ProgramSpeech {

bool installModel(const BuiltProgram& program, const QString& fixtures) {
    const QDir model(
        QDir(program.homePath())
            .filePath(QStringLiteral(".local/share/BrindleQuorum/models/parakeet-tdt-0.6b-v3-int8")));
    if (!QDir().mkpath(model.path()))
        return false;
    // Files already present are skipped, because QFile::copy() refuses to overwrite; a second
    // install in the same home therefore succeeds.
    for (const QString& file : QDir(fixtures + QStringLiteral("/parakeet")).entryList(QDir::Files))
        if (!QFile::exists(model.filePath(file)) &&
            !QFile::copy(fixtures + QStringLiteral("/parakeet/") + file, model.filePath(file)))
            return false;
    // An empty marker, created last so that it appears only once each model file is in place.
    QFile complete(model.filePath(QStringLiteral("download-complete")));
    return complete.open(QIODevice::WriteOnly);
}

bool wrapWorker(const BuiltProgram& program, const QString& script, const QStringList& arguments) {
    return wrapWorkerIn(program.homePath(), script, arguments);
}

bool wrapWorkerIn(const QString& folder, const QString& script, const QStringList& arguments) {
    const QString wrapper = QDir(folder).filePath(QStringLiteral("wrapped-speech-worker"));
    QFile file(wrapper);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // For a script slow.py and the argument 2, the line ends in 'slow.py', the worker's path and
    // '2', each quoted so that spaces survive. exec replaces the shell, so signals to the started
    // process reach Python itself.
    QString command = QStringLiteral("#!/bin/sh\nexec /usr/bin/python3 '%1' '%2'")
                          .arg(script, QStringLiteral(BQ_SPEECH_WORKER_BINARY));
    for (const QString& argument : arguments)
        command += QStringLiteral(" '%1'").arg(argument);
    file.write((command + QLatin1Char('\n')).toUtf8());
    file.close();
    return file.setPermissions(file.permissions() | QFile::ExeOwner) &&
           qputenv("BQ_SPEECH_WORKER", wrapper.toLocal8Bit());
}

} // namespace ProgramSpeech
