// BrindleQuorum: the meeting recorder and note-taker's window.
#include "AppMain.h"

int main(int argc, char** argv) {
    return AppMain::run(argc, argv);
}
