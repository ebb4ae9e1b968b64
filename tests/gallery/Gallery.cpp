/*
 * Gathers shot providers registered before main and turns them into one list, then puts a shot's
 * widget on screen in its final state. The caller keeps `made` alive while it uses the window
 * returned by stage.
 */
#include "Gallery.h"

#include <QApplication>
#include <QElapsedTimer>

namespace {
// Built on first use, because add runs from static initialisers in other files, whose order is not
// fixed.
std::vector<Gallery::Provider>& providers() {
    static std::vector<Gallery::Provider> list;
    return list;
}
} // namespace

namespace Gallery {
bool add(Provider provider) {
    providers().push_back(provider);
    return true;
}

void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QWidget* stage(const GalleryShot& shot, std::unique_ptr<QWidget>& made) {
    made = shot.make();
    QWidget* widget = shot.window ? shot.window(*made) : made.get();
    widget->resize(shot.size);
    widget->show();
    settle(150);
    if (shot.prepare) {
        shot.prepare(*widget);
        settle(150);
    }
    return widget;
}

std::vector<GalleryShot> allShots() {
    std::vector<GalleryShot> shots;
    for (auto provider : providers())
        for (auto& shot : provider())
            shots.push_back(std::move(shot));
    return shots;
}
} // namespace Gallery
