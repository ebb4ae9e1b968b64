#pragma once

#include "TranscriptionMethod.h"

#include "platform/ObservableObject.h"
#include "platform/Published.h"
#include "platform/Subscription.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class CombinedTranscriptionService;
class TranscriptionError;
struct TranscriptionResult;
enum class RecognizerModelState;

// The transcription service of the current configuration, what it answers, and
// the readiness of its model as the recording manager publishes it.
//
// Main thread only. The service answers on the main thread, possibly after it
// was replaced or this object is gone: each result, error and model state is
// handled in a main-thread turn of its own, after the work queued before it
// (a stop, a change of method), and only while the service that sent it is
// still the current one. The turn costs microseconds, and the transcript is
// rebuilt once either way.
class CurrentTranscriptionService : public ObservableObject {
public:
    enum class ModelState {
        unloaded,
        loading,
        loaded,
        unloading,
        prewarming,
        prewarmed,
        downloading,
        downloaded
    };

    // Builds the transcription service for one configuration. The service calls
    // the callbacks on the main thread, as CombinedTranscriptionService does.
    struct Setup {
        std::function<void(const TranscriptionResult&)> resultCallback;
        std::function<void(const TranscriptionError&)> errorCallback;
        TranscriptionMethod method;
        QString whisperKitModelSize;
    };
    using Factory = std::function<std::shared_ptr<CombinedTranscriptionService>(Setup)>;

    // Where the current service's answers go once its model's readiness took them in.
    struct Handlers {
        std::function<void(const TranscriptionResult&)> result;
        std::function<void(const TranscriptionError&)> error;
        // Whether the method in use now runs on this computer.
        std::function<bool()> isLocalMethod;
    };

    CurrentTranscriptionService(Factory make, Handlers handlers);
    ~CurrentTranscriptionService();
    CurrentTranscriptionService(const CurrentTranscriptionService&) = delete;
    CurrentTranscriptionService& operator=(const CurrentTranscriptionService&) = delete;

    Published<bool> isTranscriptionModelLoading{*this, false};
    Published<bool> transcriptionModelLoaded{*this, false};
    Published<ModelState> whisperKitModelState{*this, ModelState::unloaded};
    // The current service's modelLoadFailure.
    Published<std::optional<QString>> modelLoadFailure{*this};

    // Builds the service for `method` and `model` in place of the one before,
    // whose answers from now on go nowhere. A local method's model counts as loading.
    void replace(TranscriptionMethod method, const QString& model);
    CombinedTranscriptionService* get() const { return m_service.get(); }
    const std::shared_ptr<CombinedTranscriptionService>& shared() const { return m_service; }
    // Whether the current service still owes an answer for a finished chunk it
    // was handed: transcribing it, or its result not yet handed on. Of any
    // chunk, or of a chunk of `recordings` (or one that names none).
    bool isTranscribing() const;
    bool isTranscribing(const QSet<QString>& recordings) const;

    static ModelState modelState(RecognizerModelState state);
    // Whether a model in this state is being downloaded or loaded.
    static bool isPreparing(ModelState state);
    // Publishes a state of the current service's model and the flags that follow from it.
    void handleModelState(RecognizerModelState state);

private:
    void handleResult(const TranscriptionResult& result);
    void handleError(const TranscriptionError& error);

    // First, so it outlives the service whose answers are posted to it.
    QObject m_context;
    Factory m_make;
    Handlers m_handlers;
    std::shared_ptr<CombinedTranscriptionService> m_service;
    // Answers of a replaced service carry an older generation and are dropped.
    quint64 m_generation = 0;
    // Results posted to this object and not yet handled, by recording.
    QHash<QString, qint64> m_resultsOnTheirWay;
    Subscription m_modelStateSubscription;
    Subscription m_modelLoadFailureSubscription;
};
