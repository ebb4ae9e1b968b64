#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QStringList>

#include <mutex>
#include <optional>

class SettingsFileWriter;

// The user's settings: typed values under string keys, kept in one JSON file.
// A change is seen at once by every read, and by a UserDefaults opened on the
// same file afterwards; the file itself is rewritten atomically in the
// background, within a second, and at the latest when the application quits or
// this object is destroyed. Typed reads return nothing both for an absent key
// and for a value of another type; contains() tells the two apart.
// valueChanged(key) is emitted on the writing thread after every set or remove.
// Thread-safe.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The file "defaults.json" in the application's configuration folder.
    static UserDefaults& standard();

    // `writer` puts the file on disk and outlives this object.
    UserDefaults(SettingsFileWriter& writer, QString filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    QString filePath() const { return m_filePath; }

    // Where this start kept a settings file it could not read, having started
    // from the defaults instead; empty when the file was read or absent.
    QString unreadableFileKeptAt() const { return m_unreadableFileKeptAt; }

    bool contains(const QString& key) const;
    std::optional<QJsonValue> value(const QString& key) const;

    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    // Only a list whose members are all strings.
    std::optional<QStringList> stringList(const QString& key) const;
    std::optional<QJsonArray> array(const QString& key) const;
    std::optional<QJsonObject> dictionary(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    // Lenient reads with the usual defaults: absent or unconvertible values give
    // false, 0 and 0.0; numbers convert to Bool and Bools to numbers.
    bool boolValue(const QString& key) const;
    qint64 integerValue(const QString& key) const;
    double doubleValue(const QString& key) const;

    void set(const QString& key, const QJsonValue& value);
    void setData(const QString& key, const QByteArray& data);
    void remove(const QString& key);

    // Writes the pending changes now and waits for the disk; true when the file
    // holds them. Only for the end of the program: changes are written anyway.
    bool flush();

signals:
    void valueChanged(const QString& key);

private:
    void load();
    void keepUnreadableFileAside();
    void writeInBackground() const; // call with m_mutex held, so that writes keep the order of changes

    SettingsFileWriter& m_writer;
    const QString m_filePath;
    QString m_unreadableFileKeptAt;
    mutable std::mutex m_mutex;
    QJsonObject m_values; // guarded by m_mutex
};
