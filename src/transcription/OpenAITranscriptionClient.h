#pragma once

#include "EngineResult.h"
#include "OpenAIKeySource.h"

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

// Uploads one audio file to the OpenAI transcription endpoint. Main thread.
class OpenAITranscriptionClient : public QObject {
    Q_OBJECT
public:
    OpenAITranscriptionClient(OpenAIKeySource keySource, QUrl baseURL, QObject* parent = nullptr);
    ~OpenAITranscriptionClient() override;

private:
    OpenAIKeySource m_keySource;
    QUrl m_baseURL;
};
