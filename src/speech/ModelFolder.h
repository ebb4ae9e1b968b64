#pragma once

#include <QString>

#include <optional>

struct CatalogueModel;

// The folder a model is downloaded into: each file arrives as "<name>.part"
// and is renamed into place only once it is whole and checked, and the marker
// that says the model is present is written last.
class ModelFolder {
public:
    explicit ModelFolder(QString path);

    const QString& path() const { return m_path; }
    bool create() const;
    QString fileOf(const QString& name) const;
    QString partOf(const QString& name) const;

    // The bytes of a file of `size` already here: all of them when it is in
    // place, else what its part holds, at most `size`.
    qint64 bytesHeld(const QString& name, qint64 size) const;
    // A file in place of another size than `size` is a leftover: removed.
    void removeUnlessOfSize(const QString& name, qint64 size) const;
    // The part replaces any file of that name; false when it could not be moved.
    bool place(const QString& name) const;
    // The marker lists the repository and then each file, a line each; the
    // error text when it could not be written whole.
    std::optional<QString> writeMarker(const QString& marker, const CatalogueModel& model) const;

private:
    QString m_path;
};
