#pragma once

#include "platform/Error.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
struct ProviderReply;

// Where and how OpenRouter's catalogue is read.
struct OpenRouterCatalogOptions {
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Scheme, host and port of OpenRouter's API; the path is fixed.
    QUrl origin{QStringLiteral("https://openrouter.ai")};
    // Ends a request during which nothing arrived for this long.
    std::chrono::milliseconds timeout{60000};
    Clock clock = [] { return std::chrono::steady_clock::now(); };
};

// OpenRouter's model catalogue, read from "/api/v1/models": every model id and
// every canonical slug. A catalogue that is not empty serves every check for
// 300 s after it was downloaded, whatever key asked for it.
//
// Main thread only. Completions run once on the main thread, later, never
// before the call returns; when `context` is destroyed first the request is
// aborted and the completion never runs. Keys never reach an error text or
// the log.
class OpenRouterModelCatalog : public QObject {
    Q_OBJECT
public:
    using Clock = OpenRouterCatalogOptions::Clock;
    using Options = OpenRouterCatalogOptions;

    // Failures of a download, as Error values of this domain.
    static constexpr auto errorDomain = "OpenRouterModelValidationError";
    enum ErrorCode { requestFailed = 1, invalidRequest, invalidResponse, invalidAPIKey };
    static Error error(ErrorCode code, const QString& message = {});

    struct Validation {
        bool valid = false;
        QString message;
    };

    explicit OpenRouterModelCatalog(Options options = {}, QObject* parent = nullptr);
    ~OpenRouterModelCatalog() override;

    // Checks a model id (trimmed by the caller) against the catalogue, exactly
    // and case-sensitively; every failure is a message, none is an error.
    void validateOpenRouterModel(const QString& modelId, const QString& key, const QString& siteUrl,
                                 const QString& siteName, QObject* context, std::function<void(Validation)> completion);

    void fetchOpenRouterCatalog(const QString& key, const QString& siteUrl, const QString& siteName,
                                QObject* context, std::function<void(Result<QSet<QString>>)> completion);

    const QSet<QString>& openRouterModelCatalog() const { return m_catalog; }

    // The catalogue of a models body: ids and canonical slugs, or why it is unreadable.
    static Result<QSet<QString>> decodeModels(const QByteArray& body);
    // The text of a refused request: the error object's message, the top-level
    // message, or the status.
    static QString refusalMessage(int status, const QByteArray& body);

private:
    // The outcome of one download; a catalogue read keeps it with its time.
    Result<QSet<QString>> readCatalog(const ProviderReply& reply);

    Options m_options;
    QNetworkAccessManager* m_network;
    QSet<QString> m_catalog;
    std::optional<std::chrono::steady_clock::time_point> m_fetchedAt;
};
