#pragma once

#include <QObject>

// Light or dark, as the desktop says: the freedesktop appearance setting
// ("org.freedesktop.appearance" "color-scheme" through the desktop portal), and
// the platform palette's window lightness where the portal has no preference.
// With neither, light. Applies the matching application palette and tells the
// screens when it changes, so every named colour switches live.
//
// Main thread only.
class Appearance : public QObject {
    Q_OBJECT
public:
    enum class Scheme { light, dark };

    // The one the application registered (SharedInstance).
    static Appearance& shared();

    // Light until it follows the desktop or is given a scheme.
    explicit Appearance(QObject* parent = nullptr);

    Scheme scheme() const { return m_scheme; }
    bool isDark() const { return m_scheme == Scheme::dark; }
    // Forces a scheme (screenshots and tests); the desktop's changes are then ignored.
    void overrideScheme(Scheme scheme);
    // Reads the desktop's setting and applies the palette; connects to its changes.
    void follow();

signals:
    void changed();

private:
    void apply(Scheme scheme);
    Scheme desktopScheme() const;
    Q_SLOT void portalSettingChanged(const QString& group, const QString& key, const class QDBusVariant& value);

    // The platform palette's window lightness, read before ours replaces it.
    double m_platformWindowLightness = 1.0;
    Scheme m_scheme = Scheme::light;
    bool m_overridden = false;
    bool m_following = false;
};
