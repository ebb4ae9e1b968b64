#pragma once

#include "app/CompositionRoot.h"
#include "platform/SharedInstance.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// The screens and states the gallery photographs. Each screen area adds its
// shots from a file of its own (tests/gallery/<Area>Shots.cpp) with
// BQ_GALLERY_SHOTS; the gallery shows each shot under Xvfb in light and in
// dark and writes "<name>-light.png" and "<name>-dark.png".
struct GalleryShot {
    // Says what the picture shows, e.g. "sidebar-recording-paused".
    QString name;
    // Builds the widget in the state to photograph. Called once per appearance,
    // after the appearance is set; the widget is shown, given time to settle
    // and grabbed, then destroyed.
    std::function<std::unique_ptr<QWidget>()> make;
    QSize size{1320, 860};
    // Runs after the widget is shown and before the picture is taken (hover,
    // focus, opening a popup).
    std::function<void(QWidget&)> prepare = {};
    // The window to photograph when it is not the made widget itself (a shot
    // whose made widget owns an application object with its own window).
    std::function<QWidget*(QWidget&)> window = {};
};

namespace Gallery {
using Provider = std::vector<GalleryShot> (*)();
bool add(Provider provider);
std::vector<GalleryShot> allShots();
// Lets the event loop run for a while (animations, timers), e.g. in a shot's prepare.
void settle(int milliseconds);
// Makes the shot's widget into `made`, shows it at the shot's size and brings it
// to the state to photograph; returns the window shown.
QWidget* stage(const GalleryShot& shot, std::unique_ptr<QWidget>& made);

// The application's services the shots reach, as the program builds them;
// made after the application object.
struct Services {
    CompositionRoot root;
    // The screens' testbeds reach the sound server as the tests do.
    SharedInstance<PulseAudioContext>::Registration soundServer{root.soundServer()};
};
} // namespace Gallery

#define BQ_GALLERY_CONCAT_(a, b) a##b
#define BQ_GALLERY_CONCAT(a, b) BQ_GALLERY_CONCAT_(a, b)
#define BQ_GALLERY_SHOTS(provider) \
    static const bool BQ_GALLERY_CONCAT(bqGalleryRegistered, __LINE__) = Gallery::add(provider)
