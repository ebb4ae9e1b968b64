#pragma once

#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "platform/SingleShotTimer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class ConnectivityMonitor;
class DelayedTask;
class NotificationCenter;
class OpenAIManager;
class OpenRouterModelCatalog;

// The check of the OpenRouter model id against OpenRouter's catalogue, and the
// line that shows its outcome under the model field. At most one check waits or
// runs; scheduling again, clearing or cancelling ends it, request included, and
// an ended check never changes what is shown. Main thread only.
class OpenRouterValidation : public QObject, public ObservableObject {
    Q_OBJECT
public:
    // `timers` run the checks' delays.
    OpenRouterValidation(OpenAIManager& manager, OpenRouterModelCatalog& catalog,
                         ConnectivityMonitor& connectivity, NotificationCenter& center,
                         SingleShotTimer::Factory timers = SingleShotTimer::system(),
                         QObject* parent = nullptr);
    ~OpenRouterValidation() override;

    Published<bool> isTestingModelCompat{*this, false};
    Published<bool> modelCompatValid{*this, false};
    Published<bool> showModelTestResult{*this, false};
    Published<QString> modelTestMessage{*this};

    // Checks the stored model id after `delay`, while OpenRouter is the provider,
    // the computer is online and a key is set; `resetResult` hides the last line first.
    void scheduleOpenRouterValidation(bool resetResult, std::chrono::milliseconds delay);
    // Ends the check and hides its line.
    void clearOpenRouterValidation();
    // Ends the check and keeps the last line.
    void cancelOpenRouterValidation();
    void applyModelValidationResult(bool valid, const QString& message);

    bool isValidationScheduled() const { return m_openRouterModelValidationTask != nullptr; }

private:
    OpenAIManager& m_manager;
    OpenRouterModelCatalog& m_catalog;
    ConnectivityMonitor& m_connectivity;
    NotificationCenter& m_center;
    const SingleShotTimer::Factory m_timers;
    std::unique_ptr<DelayedTask> m_openRouterModelValidationTask;
};
