// Every test program runs in a temporary home of its own from before its
// first line: HOME, the XDG folders and TMPDIR point into a fresh folder that
// is removed as the program ends. So a test that forgets its own
// TemporaryHome, or reads the settings before making one, still never touches
// the files of the user who runs the tests. Made before the program's other
// static objects, and so gone after them.
#include "TemporaryHome.h"

#include <QtGlobal>

#include <optional>

namespace {

// Set for the processes a test program starts: a test that starts a program
// of the tests (itself, say) hands it the temporary home it should live in.
constexpr char startedByATest[] = "BQ_TEST_PROGRAM_HOME";

struct ProgramHome {
    ProgramHome() {
        if (qEnvironmentVariableIsSet(startedByATest))
            return;
        home.emplace();
        qputenv(startedByATest, "1");
    }
    std::optional<TemporaryHome> home;
};

ProgramHome programHome __attribute__((init_priority(101)));

} // namespace
