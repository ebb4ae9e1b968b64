// Every test program runs in a temporary home of its own from before its
// first line: HOME, the XDG folders and TMPDIR point into a fresh folder that
// is removed as the program ends. So a test that forgets its own
// TemporaryHome, or reads the settings before making one, still never touches
// the files of the user who runs the tests. Made before the program's other
// static objects, and so gone after them.
#include "TemporaryHome.h"

namespace {
TemporaryHome programHome __attribute__((init_priority(101)));
} // namespace
