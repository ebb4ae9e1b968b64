/*
 * Keeps one current scheme and pushes it to the whole application through apply(). The scheme
 * comes from a blocking portal read in follow(), from the portal's change signal afterwards, or
 * from overrideScheme(), which shuts out the other two. The object must be created after the
 * QGuiApplication and before any application palette of ours is set, because the constructor
 * samples the platform's window colour as the fallback.
 */
#include "Appearance.h"

#include "Color.h"

#include "platform/SharedInstance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPalette>
#include <QStyleHints>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants, depending on its version.
QVariant unwrap(QVariant value) {
    // Each turn removes one wrapper, so a number inside two variants takes two turns, and a bare
    // number passes through unchanged.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// 1 prefers dark, 2 prefers light, 0 (or nothing) has no preference.
std::optional<Appearance::Scheme> schemeFromPortalValue(const QVariant& value) {
    bool ok = false;
    const uint preference = unwrap(value).toUInt(&ok);
    if (!ok || preference == 0)
        return std::nullopt;
    return preference == 1 ? Appearance::Scheme::dark : Appearance::Scheme::light;
}
} // namespace

Appearance& Appearance::shared() {
    return SharedInstance<Appearance>::get("Appearance");
}

Appearance::Appearance(QObject* parent)
    : QObject(parent), m_platformWindowLightness(QGuiApplication::palette().color(QPalette::Window).lightnessF()) {}

void Appearance::follow() {
    // Connecting again would make each change call the slot twice. A repeated follow() therefore
    // only reads the setting anew.
    if (!m_following) {
        m_following = true;
        QDBusConnection::sessionBus().connect(portalService, portalPath, portalInterface,
                                              QStringLiteral("SettingChanged"), this,
                                              SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    }
    if (!m_overridden)
        apply(desktopScheme());
}

void Appearance::overrideScheme(Scheme scheme) {
    // Set before apply() and never cleared, so a forced scheme lasts for the object's lifetime.
    m_overridden = true;
    apply(scheme);
}

Appearance::Scheme Appearance::desktopScheme() const {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface,
                                                       QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    // The portal answers at once or not at all; a short limit keeps start-up quick.
    const QDBusReply<QVariant> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 300);
    if (reply.isValid())
        if (auto scheme = schemeFromPortalValue(reply.value()))
            return *scheme;
    // Reached when the call fails, exceeds 300 milliseconds or states no preference. A window
    // lightness of 0.2 gives dark, and exactly 0.5 gives light.
    return m_platformWindowLightness < 0.5 ? Scheme::dark : Scheme::light;
}

void Appearance::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The signal reports changes to other settings too, so both group and key have to match.
    if (m_overridden || group != appearanceGroup || key != colorSchemeKey)
        return;
    apply(schemeFromPortalValue(value.variant()).value_or(Scheme::light));
}

void Appearance::apply(Scheme scheme) {
    // The scheme is stored first because the palette's colours are picked by isDark(). The signal
    // goes last, so listeners find both scheme and palette already switched.
    m_scheme = scheme;
    QApplication::setPalette(Color::applicationPalette());
    emit changed();
}
