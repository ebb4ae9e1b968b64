/*
 * Returns the key itself when properties exist, otherwise empty text; its names have internal
 * linkage.
 */
#include <pulse/pulseaudio.h>

namespace {

QString property(const pa_proplist* properties, const char* key) {
    return properties ? key : "";
}

struct Reply {
    long atom;
};

} // namespace

static void level(const char*) {}
