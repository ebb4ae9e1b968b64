#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>
#include <vector>

// The framing between the app and the speech worker over the worker's standard
// input and output. A frame is: total length (uint32, little-endian), header
// length (uint32), the header as compact JSON, then float samples (native
// little-endian float32) up to the total length.
namespace WorkerProtocol {

// Every sample crossing the pipe is mono at this rate.
constexpr int sampleRate = 16000;

struct Message {
    QJsonObject header;
    std::vector<float> samples;
};

QByteArray encode(const Message& message);

enum class Take { message, incomplete, corrupt };

// Removes one complete frame from the front of `buffer` into `message`. A frame
// whose lengths do not add up is `corrupt`: the stream cannot be trusted after it.
Take take(QByteArray& buffer, Message& message);

} // namespace WorkerProtocol
