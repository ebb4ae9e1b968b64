#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>
#include <vector>

// The framing between the app and the speech worker over the worker's standard
// input and output. A frame is: total length (uint32, little-endian), header
// length (uint32), the header as compact JSON, then float samples (native
// little-endian float32) up to the total length.
//
// The worker answers every request twice: at once with the started notice, as
// soon as the request is read, and then with its answer. A worker that dies
// before the notice never began the request, so it can go to a fresh worker.
namespace WorkerProtocol {

// Every sample crossing the pipe is mono at this rate.
constexpr int sampleRate = 16000;

struct Message {
    QJsonObject header;
    std::vector<float> samples;
};

QByteArray encode(const Message& message);

// The notice that a request was read and is being worked on.
QJsonObject startedNotice();
bool isStartedNotice(const QJsonObject& header);

enum class Take { message, incomplete, corrupt };

// Removes one complete frame from the front of `buffer` into `message`. A frame
// whose lengths do not add up is `corrupt`: the stream cannot be trusted after it.
Take take(QByteArray& buffer, Message& message);

} // namespace WorkerProtocol
