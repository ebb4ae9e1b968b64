// BrindleQuorum: the meeting recorder and note-taker's window.
#include "AppController.h"
#include "ApplicationSetup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ApplicationSetup::prepare();
    AppController controller;
    controller.showWindow();
    return QApplication::exec();
}
