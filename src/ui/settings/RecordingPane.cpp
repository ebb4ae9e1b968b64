/*
 * Shows two stored choices in pickers and writes a pick straight to the defaults. The change
 * signal of the defaults then schedules a queued refresh, which reads both values back, so picks
 * and changes from elsewhere reach the screen the same way. A new transcription method schedules
 * that refresh too. repairStoredChoices() works on the defaults alone; without it, a stored value
 * outside the lists would leave its picker with no selection.
 */
#include "RecordingPane.h"

#include "SettingsSection.h"

#include "platform/UserDefaults.h"
#include "ui/meeting/EditorSettings.h"
#include "transcription/RecordingManager.h"
#include "ui/components/Picker.h"

#include <QVBoxLayout>

#include <algorithm>

namespace {

// Options are widened to double instead of narrowing the value, so a stored 10.5 matches no chunk
// duration, where a cast to int would have made it 10. The comparison is exact.
template <class T, std::size_t N>
bool isOneOf(double value, const std::array<T, N>& options) {
    return std::any_of(options.begin(), options.end(), [value](T option) { return double(option) == value; });
}

// Made without a parent, because the constructor's initialiser list runs before there is a section
// to hold the picker.
QComboBox* picker(const char* name) {
    auto* picker = new Picker;
    picker->setObjectName(QString::fromLatin1(name));
    picker->setMinimumWidth(220);
    return picker;
}

SettingsSection* section(const QString& header, const QString& footer, const QString& title, QComboBox* picker,
                         QWidget* parent) {
    auto* section = new SettingsSection(header, parent);
    section->setFooter(footer);
    section->content()->addWidget(SettingsSection::row(title, picker, section));
    return section;
}

} // namespace

RecordingPane::RecordingPane(UserDefaults& defaults, RecordingManager& recordingManager, QWidget* parent)
    : QWidget(parent), m_defaults(defaults), m_recordingManager(recordingManager),
      m_chunkPicker(picker("chunkDurationPicker")), m_debouncePicker(picker("markdownDebouncePicker")) {
    // The number is kept as item data beside its label: the pick handlers read it back and
    // refresh() searches by it, so label texts can change freely.
    for (const int seconds : chunkDurations)
        m_chunkPicker->addItem(chunkDurationLabel(seconds), seconds);
    for (const double seconds : markdownDebounceOptions)
        m_debouncePicker->addItem(markdownDebounceLabel(seconds), seconds);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(section(QStringLiteral("Audio Processing"),
                              QStringLiteral("Shorter chunks feel faster. Longer chunks reduce request overhead. "
                                             "Smaller chunks can also increase cost through overlap and request "
                                             "overhead."),
                              QStringLiteral("Chunk duration"), m_chunkPicker, this));
    layout->addWidget(section(QStringLiteral("Editor"),
                              QStringLiteral("Controls how long the editor waits before re-rendering markdown while "
                                             "you type."),
                              QStringLiteral("Markdown preview debounce"), m_debouncePicker, this));

    // activated() also fires when the entry already shown is picked again. That stores a length
    // which until then was only the engine's default, and from then on it no longer follows the
    // engine.
    connect(m_chunkPicker, &QComboBox::activated, this,
            [this](int index) { m_defaults.set(RecordingManager::chunkDurationSecondsKey, m_chunkPicker->itemData(index).toInt()); });
    connect(m_debouncePicker, &QComboBox::activated, this,
            [this](int index) { m_defaults.set(EditorSettings::markdownDebounceSecondsKey, m_debouncePicker->itemData(index).toDouble()); });
    // The signal reports every key of the defaults, so other settings are filtered out here.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == RecordingManager::chunkDurationSecondsKey || key == EditorSettings::markdownDebounceSecondsKey)
            m_refresh.schedule();
    });
    // While no length is stored, the one shown follows the engine.
    m_method = m_recordingManager.transcriptionMethod.subscribe([this](TranscriptionMethod) { m_refresh.schedule(); });
    // Called directly, not scheduled, so the pickers show the stored values as soon as the pane
    // exists.
    refresh();
}

QString RecordingPane::chunkDurationLabel(int seconds) {
    return seconds > 59 ? QStringLiteral("1 minute") : QStringLiteral("%1 seconds").arg(seconds);
}

// Two decimals fit the offered steps: 0.1 becomes "0.10 seconds" and 0.25 becomes "0.25 seconds".
QString RecordingPane::markdownDebounceLabel(double seconds) {
    return seconds == 0 ? QStringLiteral("Off (instant)") : QString::asprintf("%.2f seconds", seconds);
}

// A stored length wins whatever the method; the method matters only when the key is absent.
int RecordingPane::shownChunkDuration(const UserDefaults& defaults, TranscriptionMethod method) {
    if (defaults.contains(RecordingManager::chunkDurationSecondsKey))
        return int(defaults.integerValue(RecordingManager::chunkDurationSecondsKey));
    return RecordingManager::chunkDurationSeconds(std::nullopt, method);
}

void RecordingPane::repairStoredChoices(UserDefaults& defaults) {
    // A stored value that does not read as a number leaves this empty and is replaced like a
    // number off the list: 15 becomes 10, while 20 stays.
    const auto chunk = defaults.number(RecordingManager::chunkDurationSecondsKey);
    if (defaults.contains(RecordingManager::chunkDurationSecondsKey) && !(chunk && isOneOf(*chunk, chunkDurations)))
        defaults.set(RecordingManager::chunkDurationSecondsKey, 10);
    // An absent delay is judged as the default, which is on the list, so nothing is written for
    // it. A stored 0.2 is replaced by the default.
    if (!isOneOf(defaults.number(EditorSettings::markdownDebounceSecondsKey).value_or(EditorSettings::markdownDebounceSecondsDefault), markdownDebounceOptions))
        defaults.set(EditorSettings::markdownDebounceSecondsKey, EditorSettings::markdownDebounceSecondsDefault);
}

// Sets both pickers whichever key changed. findData() gives -1 for a value that is not offered,
// and that index clears the selection.
void RecordingPane::refresh() {
    // Showing a value emits no activated(): nothing is written back.
    m_chunkPicker->setCurrentIndex(
        m_chunkPicker->findData(shownChunkDuration(m_defaults, m_recordingManager.transcriptionMethod())));
    m_debouncePicker->setCurrentIndex(m_debouncePicker->findData(m_defaults.number(EditorSettings::markdownDebounceSecondsKey).value_or(EditorSettings::markdownDebounceSecondsDefault)));
}
