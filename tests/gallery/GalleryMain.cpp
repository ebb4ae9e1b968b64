// Writes a picture of every registered screen and state, in light and in dark,
// into the folder given as the first argument (default build/gallery).
#include "Gallery.h"

#include "ui/components/Appearance.h"
#include "ui/components/SymbolIcon.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SymbolIcon::installFallbackTheme();
    Gallery::Services services;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/gallery");
    // A second argument narrows the run to shots whose names contain it, case-sensitively;
    // "overlay" keeps the live-overlay shots and skips the bars.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(folder);
    QTextStream out(stdout);
    int written = 0;
    for (const auto& shot : Gallery::allShots()) {
        if (!only.isEmpty() && !shot.name.contains(only))
            continue;
        for (auto scheme : {Appearance::Scheme::light, Appearance::Scheme::dark}) {
            // Comes before stage, so the widget is built under the scheme it is photographed in;
            // each scheme gets a fresh widget.
            Appearance::shared().overrideScheme(scheme);
            // Owns the widget until the end of this pass. `widget` may be another window that
            // depends on it, so the grab has to happen while `made` is alive.
            std::unique_ptr<QWidget> made;
            QWidget* widget = Gallery::stage(shot, made);
            const QString file = QDir(folder).filePath(
                shot.name + (scheme == Appearance::Scheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
            // A failed write ends the run with exit code 1; pictures already written stay in the
            // folder.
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
