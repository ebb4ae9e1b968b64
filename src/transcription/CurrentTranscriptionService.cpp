/*
 * Keeps one transcription service current and turns its answers into published model flags and
 * handler calls. Each service gets a generation number that its callbacks carry along; an answer
 * is posted for a later turn and dropped there if the number has moved on. Results are also
 * counted per recording from arrival until that turn, so isTranscribing() covers those that have
 * arrived but were not handled yet. Results, errors and model states all feed the same two flags,
 * loaded and loading.
 */
#include "CurrentTranscriptionService.h"

#include "CombinedTranscriptionService.h"
#include "TranscriptionError.h"

#include "platform/MainThread.h"

#include <QPointer>

#include <algorithm>

CurrentTranscriptionService::CurrentTranscriptionService(Factory make, Handlers handlers)
    : m_make(std::move(make)), m_handlers(std::move(handlers)) {}

CurrentTranscriptionService::~CurrentTranscriptionService() = default;

void CurrentTranscriptionService::replace(TranscriptionMethod method, const QString& model) {
    isTranscriptionModelLoading = TranscriptionMethods::isLocal(method);
    transcriptionModelLoaded = false;
    modelLoadFailure = std::nullopt;
    // Raised before the new service is made, so answers of the old one still in the queue no
    // longer match: a result posted under generation 1 finds 2 and is dropped.
    const quint64 generation = ++m_generation;
    // The callbacks may run when `this` is already gone, so they test this pointer before they
    // touch a member.
    const QPointer<QObject> context(&m_context);
    // Both are called back on the main thread, possibly after this object is gone.
    auto onResult = [this, context, generation](const TranscriptionResult& result) {
        if (!context)
            return;
        ++m_resultsOnTheirWay[result.recording];
        MainThread::post(context, [this, generation, result] {
            // The count goes down before the generation is compared, because a result of a
            // replaced service was counted too; skipping it would keep isTranscribing() true for
            // good. With two results on the way the count goes 2, 1, 0, and at 0 the key is
            // removed, since the queries look at which keys exist and not at their values.
            if (--m_resultsOnTheirWay[result.recording] == 0)
                m_resultsOnTheirWay.remove(result.recording);
            if (generation == m_generation)
                handleResult(result);
        });
    };
    auto onError = [this, context, generation](const TranscriptionError& error) {
        if (context)
            MainThread::post(context, [this, generation, error] {
                if (generation == m_generation)
                    handleError(error);
            });
    };
    m_service = m_make({.resultCallback = std::move(onResult),
                        .errorCallback = std::move(onError),
                        .method = method,
                        .whisperKitModelSize = model});
    m_modelStateSubscription =
        m_service->modelState.subscribe([this, generation](const RecognizerModelState& state) {
            MainThread::post(&m_context, [this, generation, state] {
                if (generation == m_generation)
                    handleModelState(state);
            });
        });
    m_modelLoadFailureSubscription =
        m_service->modelLoadFailure.subscribe([this, generation](const std::optional<QString>& failure) {
            MainThread::post(&m_context, [this, generation, failure] {
                if (generation == m_generation)
                    modelLoadFailure = failure;
            });
        });
}

bool CurrentTranscriptionService::isTranscribing() const {
    // The service is null until replace() has run for the first time.
    return !m_resultsOnTheirWay.isEmpty() || (m_service && m_service->pendingChunkCount() > 0);
}

bool CurrentTranscriptionService::isTranscribing(const QSet<QString>& recordings) const {
    const auto owed = [&](const QString& recording) { return m_resultsOnTheirWay.contains(recording); };
    // A result that names no recording is counted under the empty string and makes the answer true
    // for whatever set is asked about, even an empty one.
    return owed(QString()) || std::any_of(recordings.begin(), recordings.end(), owed) ||
           (m_service && m_service->pendingChunkCount(recordings) > 0);
}

void CurrentTranscriptionService::handleResult(const TranscriptionResult& result) {
    if (m_handlers.isLocalMethod()) {
        // A result from a local method shows that its model works, so the flags are set without
        // waiting for a model state to say so.
        transcriptionModelLoaded = true;
        isTranscriptionModelLoading = false;
    }
    m_handlers.result(result);
}

void CurrentTranscriptionService::handleError(const TranscriptionError& error) {
    // A chunk that gave up waiting says the model is not ready, not that it is
    // being prepared: that only a load still running says (a missing or broken
    // model has none).
    if (m_handlers.isLocalMethod() && error.kind() == TranscriptionError::Kind::modelNotLoaded) {
        // Judged by the last state published: after downloading the loading flag stays on, after
        // unloaded both flags end up off.
        isTranscriptionModelLoading = isPreparing(whisperKitModelState());
        transcriptionModelLoaded = false;
    }
    // Called last, so a handler that reads the flags finds them already updated.
    m_handlers.error(error);
}

// The switch has no default, so compilers that check enum switches can warn when a new state is
// not mapped. The return after it serves only values outside the enumerators.
CurrentTranscriptionService::ModelState CurrentTranscriptionService::modelState(RecognizerModelState state) {
    switch (state) {
    case RecognizerModelState::unloading:
        return ModelState::unloading;
    case RecognizerModelState::unloaded:
        return ModelState::unloaded;
    case RecognizerModelState::loading:
        return ModelState::loading;
    case RecognizerModelState::loaded:
        return ModelState::loaded;
    case RecognizerModelState::prewarming:
        return ModelState::prewarming;
    case RecognizerModelState::prewarmed:
        return ModelState::prewarmed;
    case RecognizerModelState::downloading:
        return ModelState::downloading;
    case RecognizerModelState::downloaded:
        return ModelState::downloaded;
    }
    return ModelState::unloaded;
}

bool CurrentTranscriptionService::isPreparing(ModelState state) {
    switch (state) {
    // A downloaded model still counts as loading until it is loaded.
    case ModelState::loading:
    case ModelState::prewarming:
    case ModelState::downloading:
    case ModelState::downloaded:
        return true;
    case ModelState::unloaded:
    case ModelState::unloading:
    case ModelState::loaded:
    case ModelState::prewarmed:
        return false;
    }
    return false;
}

void CurrentTranscriptionService::handleModelState(RecognizerModelState state) {
    const ModelState mapped = modelState(state);
    // Published before the flags, so an observer of a flag finds the state it came from. For
    // example, downloaded gives loading on and loaded off, prewarmed the reverse, and unloading
    // turns both off.
    whisperKitModelState = mapped;
    const bool ready = mapped == ModelState::loaded || mapped == ModelState::prewarmed;
    // Each flag that turns on does so before the other turns off.
    if (ready) {
        transcriptionModelLoaded = true;
        isTranscriptionModelLoading = false;
    } else {
        isTranscriptionModelLoading = isPreparing(mapped);
        transcriptionModelLoaded = false;
    }
}
