/*
 * Keeps the settings in memory as one JSON object and hands it to the file writer after each
 * change. Construction fills it from the writer's pending changes or else from the disk. Typed
 * reads go through value() and check the JSON type of what it returns. set() and remove() change
 * the object and queue the write under one lock, then announce the key. A file that cannot be
 * opened or parsed is renamed, if possible, and the settings start empty.
 */
#include "UserDefaults.h"

#include "Log.h"
#include "SettingsFileWriter.h"
#include "SharedInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Data has no JSON type of its own; it is kept as an object with this one key.
const QString dataKey = QStringLiteral("$data");

// The size test keeps an ordinary dictionary that has this key among others from being taken for
// bytes.
bool isData(const QJsonValue& value) {
    return value.isObject() && value.toObject().size() == 1 && value.toObject().contains(dataKey) &&
           value.toObject().value(dataKey).isString();
}

const Log& defaultsLog() {
    static const Log instance(QStringLiteral("UserDefaults"));
    return instance;
}

} // namespace

UserDefaults& UserDefaults::standard() {
    return SharedInstance<UserDefaults>::get("UserDefaults");
}

UserDefaults::UserDefaults(SettingsFileWriter& writer, QString filePath, QObject* parent)
    : QObject(parent), m_writer(writer), m_filePath(std::move(filePath)) {
    // Changes of this file that the writer has not put on disk yet are the newest.
    if (const auto pending = m_writer.pending(m_filePath))
        m_values = *pending;
    else
        load();
    // A direct call finishes the flush before aboutToQuit returns; a queued one could wait for an
    // event loop that no longer runs.
    if (const auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &UserDefaults::flush, Qt::DirectConnection);
}

UserDefaults::~UserDefaults() { flush(); }

bool UserDefaults::flush() {
    return m_writer.flush(m_filePath);
}

void UserDefaults::load() {
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        defaultsLog().error("Could not read the settings file: %s", qPrintable(file.errorString()));
        keepUnreadableFileAside();
        return;
    }
    QJsonParseError parseError{};
    const auto document = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();
    // Valid JSON with an array at the top is refused as well, since settings need keys; an empty
    // file counts as a parse error.
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        m_values = document.object();
        return;
    }
    defaultsLog().error("The settings file could not be parsed: %s", qPrintable(parseError.errorString()));
    keepUnreadableFileAside();
}

// Keeps the file aside rather than overwrite the user's settings with the next
// change. A copy kept by an earlier start stays: the new one gets a numbered name.
void UserDefaults::keepUnreadableFileAside() {
    const auto base = m_filePath + QStringLiteral(".unreadable");
    for (int n = 1; n < 1000; ++n) {
        // The first copy ends in .unreadable, the next in .unreadable.2, and so on up to
        // .unreadable.999.
        const auto aside = n == 1 ? base : QStringLiteral("%1.%2").arg(base).arg(n);
        if (QFile::exists(aside))
            continue;
        QFile file(m_filePath);
        if (file.rename(aside)) {
            m_unreadableFileKeptAt = aside;
            defaultsLog().error("The unreadable settings file was kept as %s", qPrintable(aside));
        } else {
            defaultsLog().error("Could not keep the unreadable settings file aside: %s", qPrintable(file.errorString()));
        }
        // Only a name already taken leads to the next number; a failed rename ends the search.
        return;
    }
    defaultsLog().error("Could not keep the unreadable settings file aside: too many earlier copies");
}

void UserDefaults::writeInBackground() const {
    m_writer.write(m_filePath, m_values);
}

bool UserDefaults::contains(const QString& key) const {
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

std::optional<QJsonValue> UserDefaults::value(const QString& key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    const auto v = value(key);
    return v && v->isString() ? std::optional(v->toString()) : std::nullopt;
}

std::optional<bool> UserDefaults::boolean(const QString& key) const {
    const auto v = value(key);
    return v && v->isBool() ? std::optional(v->toBool()) : std::nullopt;
}

std::optional<double> UserDefaults::number(const QString& key) const {
    const auto v = value(key);
    return v && v->isDouble() ? std::optional(v->toDouble()) : std::nullopt;
}

// One member of another type rejects the whole list; an empty array gives an empty list, not
// nothing.
std::optional<QStringList> UserDefaults::stringList(const QString& key) const {
    const auto v = value(key);
    if (!v || !v->isArray())
        return std::nullopt;
    QStringList list;
    for (const auto& member : v->toArray()) {
        if (!member.isString())
            return std::nullopt;
        list.append(member.toString());
    }
    return list;
}

std::optional<QJsonArray> UserDefaults::array(const QString& key) const {
    const auto v = value(key);
    return v && v->isArray() ? std::optional(v->toArray()) : std::nullopt;
}

// Bytes are stored as an object too, so they are ruled out here and left to data().
std::optional<QJsonObject> UserDefaults::dictionary(const QString& key) const {
    const auto v = value(key);
    return v && v->isObject() && !isData(*v) ? std::optional(v->toObject()) : std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    const auto v = value(key);
    if (!v || !isData(*v))
        return std::nullopt;
    return QByteArray::fromBase64(v->toObject().value(dataKey).toString().toLatin1());
}

bool UserDefaults::boolValue(const QString& key) const {
    const auto v = value(key);
    if (!v)
        return false;
    if (v->isBool())
        return v->toBool();
    if (v->isDouble())
        return v->toDouble() != 0.0;
    // Text is not converted: even the string "true" reads as false.
    return false;
}

// Goes through double, so fractions are cut toward zero (2.9 gives 2, -2.9 gives -2) and integers
// beyond 2^53 may lose their last digits.
qint64 UserDefaults::integerValue(const QString& key) const { return static_cast<qint64>(doubleValue(key)); }

double UserDefaults::doubleValue(const QString& key) const {
    const auto v = value(key);
    if (!v)
        return 0.0;
    if (v->isDouble())
        return v->toDouble();
    if (v->isBool())
        return v->toBool() ? 1.0 : 0.0;
    return 0.0;
}

void UserDefaults::set(const QString& key, const QJsonValue& value) {
    // Null is not stored: setting it removes the key, and remove() then does the writing and
    // announcing.
    if (value.isUndefined() || value.isNull()) {
        remove(key);
        return;
    }
    {
        // The block releases the lock before the signal goes out: a directly connected slot that
        // reads a setting locks the same non-recursive mutex and would otherwise deadlock.
        std::lock_guard lock(m_mutex);
        m_values.insert(key, value);
        writeInBackground();
    }
    emit valueChanged(key);
}

void UserDefaults::setData(const QString& key, const QByteArray& data) {
    set(key, QJsonObject{{dataKey, QString::fromLatin1(data.toBase64())}});
}

// An absent key is not a special case: the file is still queued for writing and the signal still
// sent.
void UserDefaults::remove(const QString& key) {
    {
        std::lock_guard lock(m_mutex);
        m_values.remove(key);
        writeInBackground();
    }
    emit valueChanged(key);
}
