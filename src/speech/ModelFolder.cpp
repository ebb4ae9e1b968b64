/*
 * Maps a model's file names to paths in one folder and does the disk work on them: measuring,
 * clearing leftovers, moving finished parts and writing the marker. It keeps no state but the
 * path, so each answer reflects the disk at that moment.
 */
#include "ModelFolder.h"

#include "ModelCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

ModelFolder::ModelFolder(QString path) : m_path(std::move(path)) {}

bool ModelFolder::create() const {
    return QDir().mkpath(m_path);
}

QString ModelFolder::fileOf(const QString& name) const {
    return QDir(m_path).filePath(name);
}

QString ModelFolder::partOf(const QString& name) const {
    return fileOf(name) + QStringLiteral(".part");
}

qint64 ModelFolder::bytesHeld(const QString& name, qint64 size) const {
    // With a size of 100, a part of 40 bytes gives 40 and one of 120 gives 100. A file in place
    // counts as 100 unmeasured, so call removeUnlessOfSize() first. A missing part counts as 0.
    return QFile::exists(fileOf(name)) ? size : qMin(QFileInfo(partOf(name)).size(), size);
}

void ModelFolder::removeUnlessOfSize(const QString& name, qint64 size) const {
    const QFileInfo placed(fileOf(name));
    if (placed.exists() && placed.size() != size) {
        QFile::remove(placed.filePath());
    }
}

bool ModelFolder::place(const QString& name) const {
    // QFile::rename() does not overwrite, so an old file has to go first.
    QFile::remove(fileOf(name));
    return QFile::rename(partOf(name), fileOf(name));
}

std::optional<QString> ModelFolder::writeMarker(const QString& marker, const CatalogueModel& model) const {
    QSaveFile file(fileOf(marker));
    QByteArray contents = model.repository.toUtf8() + '\n';
    for (const auto& modelFile : model.files) {
        contents += modelFile.name.toUtf8() + '\n';
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(); a failure before that
    // leaves no half-written marker.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}
