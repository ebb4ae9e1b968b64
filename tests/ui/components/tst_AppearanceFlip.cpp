#include "ui/components/AppButton.h"
#include "ui/components/Appearance.h"
#include "ui/components/CardView.h"
#include "ui/components/Color.h"
#include "ui/components/ToolbarSearchField.h"
#include "ui/meetings/MeetingsEmptyState.h"
#include "ui/onboarding/OnboardingStyle.h"
#include "ui/onboarding/SymbolLabel.h"
#include "ui/settings/SettingsStyle.h"
#include "ui/settings/SettingsToggle.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using MakeWidget = std::function<QWidget*()>;
Q_DECLARE_METATYPE(MakeWidget)

// A widget that exists when the appearance flips looks as one built in the new
// scheme: those painted from the named colours, and those that build their
// look once (style sheets, tinted symbols, text colours they set themselves).
class tst_AppearanceFlip : public QObject {
    Q_OBJECT
private:
    // Not shown, so that no focus ring comes and goes between two pictures.
    static std::unique_ptr<QWidget> built(const MakeWidget& make) {
        std::unique_ptr<QWidget> widget(make());
        widget->resize(220, 90);
        return widget;
    }

    static void setScheme(Appearance::Scheme scheme) { Appearance::shared().overrideScheme(scheme); }

private slots:
    void cleanup() { setScheme(Appearance::Scheme::light); }

    void aWidgetTakesTheNewScheme_data() {
        QTest::addColumn<MakeWidget>("make");
        QTest::newRow("painted button") << MakeWidget([] { return new AppButton(QStringLiteral("Save")); });
        QTest::newRow("painted card") << MakeWidget([] { return new CardView(nullptr, 14, 12, true); });
        QTest::newRow("painted toggle")
            << MakeWidget([] { return new SettingsToggle(QStringLiteral("Toggle")); });
        QTest::newRow("style sheet field")
            << MakeWidget([] { return new ToolbarSearchField(QStringLiteral("Search meetings")); });
        QTest::newRow("styled text field") << MakeWidget([] {
            auto* field = new QLineEdit(QStringLiteral("Typed"));
            SettingsStyle::styleTextField(field);
            return field;
        });
        QTest::newRow("link button") << MakeWidget(
            [] { return OnboardingStyle::linkButton(QStringLiteral("Open settings"), nullptr); });
        QTest::newRow("own text colour") << MakeWidget(
            [] { return SettingsStyle::secondaryLabel(QStringLiteral("Secondary text"), nullptr); });
        QTest::newRow("tinted symbol") << MakeWidget(
            [] { return new SymbolLabel(QStringLiteral("sparkles"), 24, &Color::primaryAccent); });
        QTest::newRow("screen part") << MakeWidget([] { return new MeetingsEmptyState([] {}); });
    }
    void aWidgetTakesTheNewScheme() {
        QFETCH(MakeWidget, make);
        setScheme(Appearance::Scheme::dark);
        const QImage builtDark = built(make)->grab().toImage();
        setScheme(Appearance::Scheme::light);
        auto widget = built(make);
        const QImage light = widget->grab().toImage();
        QVERIFY(light != builtDark);

        setScheme(Appearance::Scheme::dark);
        // A window takes the new palette on the next turn of the event loop.
        QTRY_COMPARE(widget->grab().toImage(), builtDark);
        setScheme(Appearance::Scheme::light);
        QTRY_COMPARE(widget->grab().toImage(), light);
    }
};

QTEST_MAIN(tst_AppearanceFlip)
#include "tst_AppearanceFlip.moc"
