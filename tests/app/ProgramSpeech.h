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
// The next start of the program runs `script` with the real worker and `arguments` after it.
bool wrapWorker(const BuiltProgram& program, const QString& script, const QStringList& arguments);
// The same for a program made next in this process; the wrapper is written into `folder`.
bool wrapWorkerIn(const QString& folder, const QString& script, const QStringList& arguments);

} // namespace ProgramSpeech
