/*
 * Tells whether a key was given: 1 for a pointer, 0 for null.
 */
namespace {
int property(const char* key) { return key ? 1 : 0; }
}
