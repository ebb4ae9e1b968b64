/*
 * Rebuilds a menu from the manager's state and turns a click into a call of m_onSelect. Each
 * choosable item carries its selection as action data, which menuAction() reads back, so no table
 * of items has to be kept in step with the menu. The view does not record the choice itself: check
 * marks and the button's icon are taken from the manager's selections at each rebuild.
 */
#include "AudioSourceSelectorView.h"

#include "audio/AudioSourceManager.h"
#include "audio/DefaultBrowserFinder.h"

#include <QMenu>

#include <algorithm>
#include <memory>

namespace {

// A source of this name is left out when one named "Safari" is also present, and is listed as
// "Safari" when it is not.
const QString safariMediaName = QStringLiteral("Safari Graphics and Media");

// What a choosable item stands for.
struct AudioSourceSelection {
    // An empty source stands for the default browser, not for a missing choice.
    AudioSourceType type;
    std::optional<AudioSource> source;
};

// Items that never pass through here, such as the headings, have no data, and menuAction() ignores
// them.
void attach(QAction* item, const AudioSourceSelection& selection) {
    item->setData(QVariant::fromValue(std::make_shared<AudioSourceSelection>(selection)));
}

QAction* sectionHeader(QMenu& menu, const QString& title) {
    QAction* header = menu.addAction(title);
    QFont font = header->font();
    font.setPointSize(11);
    font.setWeight(QFont::Medium);
    header->setFont(font);
    header->setEnabled(false);
    return header;
}

QIcon sourceIcon(const AudioSource& source) {
    // The bundle identifier doubles as the theme icon's name. A source without one gets an empty
    // icon.
    if (source.bundleIdentifier)
        return QIcon::fromTheme(*source.bundleIdentifier);
    return {};
}

} // namespace

Q_DECLARE_METATYPE(std::shared_ptr<AudioSourceSelection>)

AudioSourceSelectorView::AudioSourceSelectorView(
    AudioSourceManager& audioManager, std::function<void(const std::optional<AudioSource>&)> onSelect,
    QWidget* parent)
    : QToolButton(parent), m_audioManager(audioManager), m_onSelect(std::move(onSelect)) {
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setMenu(new QMenu(this));
    // Connected to the menu and not to single actions, so the connection survives the clearing in
    // updateMenu().
    connect(menu(), &QMenu::triggered, this, &AudioSourceSelectorView::menuAction);
    m_subscription = m_audioManager.subscribe([this] { updateMenu(); });
    updateMenu();
}

void AudioSourceSelectorView::updateMenu() {
    QMenu& items = *menu();
    // Deletes the old actions the menu owns together with their attached selections, so no action
    // pointer may be kept across a rebuild.
    items.clear();
    const bool chrome = DefaultBrowserFinder::isDefaultBrowserChrome();
    const auto& selections = m_audioManager.selections();
    const auto& selected = selections.selectedProcess;

    QList<AudioSource> sources;
    const bool hasSafari =
        std::any_of(m_audioManager.availableProcesses().begin(), m_audioManager.availableProcesses().end(),
                    [](const AudioSource& s) { return s.name == QStringLiteral("Safari"); });
    for (const auto& source : m_audioManager.availableProcesses())
        if (!(hasSafari && source.name == safariMediaName))
            sources.append(source);

    // The face of the button shows what is being recorded.
    QIcon face;
    // No selected process means the default browser, hence the browser icon in the last case. The
    // same rule ticks the "Default Browser" item below.
    if (selected && selected->id == AudioSource::allApplications().id)
        face = QIcon::fromTheme(QStringLiteral("audio-card"));
    else if (selected)
        face = sourceIcon(*selected);
    else
        face = QIcon::fromTheme(QStringLiteral("web-browser"));
    // The disabled first entry repeats the button's icon at the top of the menu.
    items.addAction(face, QString())->setEnabled(false);
    setIcon(face);

    sectionHeader(items, QStringLiteral("Applications"));
    QAction* all =
        items.addAction(QIcon::fromTheme(QStringLiteral("audio-card")), QStringLiteral("All Applications"));
    all->setToolTip(QStringLiteral("Captures audio from all applications"));
    attach(all, {AudioSourceType::process, AudioSource::allApplications()});
    all->setCheckable(true);
    all->setChecked(selected && selected->id == AudioSource::allApplications().id);
    if (!chrome) {
        QAction* browser = items.addAction(QIcon::fromTheme(QStringLiteral("web-browser")),
                                           QStringLiteral("Default Browser"));
        attach(browser, {AudioSourceType::process, std::nullopt});
        browser->setCheckable(true);
        browser->setChecked(!selected);
    }
    for (const auto& source : sources) {
        // The all-applications source already has its own item above, so it is skipped if the
        // manager lists it as well.
        if (source.id == AudioSource::allApplications().id)
            continue;
        // This cannot produce two "Safari" entries from the pair, as the filter above has dropped
        // this source wherever a real "Safari" exists.
        const QString name = source.name == safariMediaName ? QStringLiteral("Safari") : source.name;
        QAction* item = items.addAction(sourceIcon(source),
                                        source.isSupported ? name : name + QStringLiteral(" (Unsupported)"));
        attach(item, {AudioSourceType::process, source});
        item->setEnabled(source.isSupported);
        item->setCheckable(true);
        item->setChecked(selected && selected->id == source.id);
    }
    items.addSeparator();
    sectionHeader(items, QStringLiteral("Input Devices"));
    for (const auto& device : m_audioManager.availableInputDevices()) {
        QAction* item =
            items.addAction(QIcon::fromTheme(QStringLiteral("audio-input-microphone")), device.name);
        attach(item, {AudioSourceType::inputDevice, device});
        item->setCheckable(true);
        // The input device is tracked apart from the process, so an item can be ticked in each
        // section.
        item->setChecked(selections.selectedInput && selections.selectedInput->id == device.id);
    }
}

void AudioSourceSelectorView::menuAction(QAction* item) {
    // An action without data yields a null pointer here.
    const auto selection = item->data().value<std::shared_ptr<AudioSourceSelection>>();
    if (!selection)
        return;
    // Repeats the rule of the disabled items for an action triggered some other way. The default
    // browser has no source and passes.
    if (selection->source && !selection->source->isSupported)
        return;
    // The type is not passed on: the callback has to tell a device from an application by the
    // source itself.
    if (m_onSelect)
        m_onSelect(selection->source);
}
