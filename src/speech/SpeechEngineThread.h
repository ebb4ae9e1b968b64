#pragma once

class QThread;

// The one thread on which the app talks to speech workers and downloads models:
// process pipes and network replies are served there, never on the main thread.
// Started on first use and kept for the life of the program.
QThread* speechEngineThread();
