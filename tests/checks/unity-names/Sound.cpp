/*
 * Tests a key for a leading closing brace and gives a device a fixed level.
 */
namespace {

int receive(const char* key) {
    return key[0] == '}' ? 1 : 0;
}

} // namespace

namespace Sound {
namespace {
int names = 2;
}
} // namespace Sound

static int level(int) { return 0; }
// The leading :: is needed, as a plain level would find the member itself.
int Device::level() const { return ::level(3); }
