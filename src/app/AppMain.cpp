#include "AppMain.h"

#include "AppController.h"
#include "ApplicationSetup.h"

#include <QApplication>

namespace AppMain {

int run(int argc, char** argv, const std::function<void()>& started) {
    QApplication application(argc, argv);
    if (started)
        started();
    ApplicationSetup::prepare();
    AppController controller;
    controller.showWindow();
    return QApplication::exec();
}

} // namespace AppMain
