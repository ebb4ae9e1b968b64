#include <cstring>
// property(window) in a comment
namespace {
struct Reply { int atom; };
unsigned property(unsigned window, unsigned atom) { return window + atom; }
const char* const names[] = {"a", "b"};
} // namespace

unsigned Workspace::active() { return property(1, 2); }
