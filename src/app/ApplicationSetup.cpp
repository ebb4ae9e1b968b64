#include "ApplicationSetup.h"

#include "ApplicationIcon.h"

#include "platform/PulseAudioContext.h"
#include "speech/EngineSpeechRecognizers.h"
#include "ui/components/Appearance.h"
#include "ui/components/SymbolIcon.h"
#include "ui/shell/MeetingDetectionAlertDialog.h"

#include <QApplication>

namespace ApplicationSetup {

void prepare() {
    QApplication::setApplicationName(QStringLiteral("BrindleQuorum"));
    // The one sound-server connection, before any service asks for it; it lives as long as the process.
    PulseAudioContext::setShared(new PulseAudioContext(QStringLiteral("BrindleQuorum")));
    QApplication::setApplicationDisplayName(QStringLiteral("BrindleQuorum"));
    QApplication::setDesktopFileName(ApplicationIcon::name);
    SymbolIcon::installFallbackTheme();
    Appearance::shared().follow();
    SpeechRecognizers::install(std::make_unique<EngineSpeechRecognizers>());
    MeetingDetectionAlert::setPresenter(MeetingDetectionAlertDialog::present);
}

} // namespace ApplicationSetup
