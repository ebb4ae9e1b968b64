#include "OpenAITranscriptionClient.h"

OpenAITranscriptionClient::OpenAITranscriptionClient(OpenAIKeySource keySource, QUrl baseURL, QObject* parent)
    : QObject(parent), m_keySource(std::move(keySource)), m_baseURL(std::move(baseURL)) {}

OpenAITranscriptionClient::~OpenAITranscriptionClient() = default;
