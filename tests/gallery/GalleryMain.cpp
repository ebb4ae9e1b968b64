// Writes a picture of every registered screen and state, in light and in dark,
// into the folder given as the first argument (default build/gallery).
#include "Gallery.h"

#include "app/CompositionRoot.h"
#include "platform/SharedInstance.h"
#include "ui/components/Appearance.h"
#include "ui/components/SymbolIcon.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

namespace {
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

std::vector<GalleryShot> allShots() {
    std::vector<GalleryShot> shots;
    for (auto provider : providers())
        for (auto& shot : provider())
            shots.push_back(std::move(shot));
    return shots;
}
} // namespace Gallery

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SymbolIcon::installFallbackTheme();
    CompositionRoot services;
    // The screens' testbeds reach the sound server as the tests do.
    SharedInstance<PulseAudioContext>::Registration soundServer(services.soundServer());
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/gallery");
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(folder);
    QTextStream out(stdout);
    int written = 0;
    for (const auto& shot : Gallery::allShots()) {
        if (!only.isEmpty() && !shot.name.contains(only))
            continue;
        for (auto scheme : {Appearance::Scheme::light, Appearance::Scheme::dark}) {
            Appearance::shared().overrideScheme(scheme);
            auto made = shot.make();
            QWidget* widget = shot.window ? shot.window(*made) : made.get();
            widget->resize(shot.size);
            widget->show();
            Gallery::settle(150);
            if (shot.prepare) {
                shot.prepare(*widget);
                Gallery::settle(150);
            }
            const QString file = QDir(folder).filePath(
                shot.name + (scheme == Appearance::Scheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
            if (!widget->grab().save(file)) {
                out << "could not write " << file << Qt::endl;
                return 1;
            }
            out << file << Qt::endl;
            ++written;
        }
    }
    out << written << " pictures" << Qt::endl;
    return 0;
}
