#pragma once

#include <QString>
#include <QStringList>

class BuiltProgram;

// The speech engine a test's built program transcribes with: the scripted
// Parakeet model (it hears "Hello world." in any speech) where the program
// keeps its downloaded one, and the worker it runs, wrapped in a script that
// slows or holds it as a model slower than real time does.
namespace ProgramSpeech {

bool installModel(const BuiltProgram& program, const QString& fixtures);
// The same model in the home at `home`, for the application running in the test's own process.
bool installModelAt(const QString& home, const QString& fixtures);
// The next start of the program runs `script` with the real worker and `arguments` after it.
bool wrapWorker(const BuiltProgram& program, const QString& script, const QStringList& arguments);

} // namespace ProgramSpeech
