/*
 * Packs a message into one length-prefixed frame and cuts frames back out of a byte buffer. A
 * reader appends whatever has arrived and calls take until it no longer returns a message. Both
 * directions rely on the same offsets: the lengths at 0 and 4, the header at 8, the samples right
 * after it.
 */
#include "WorkerProtocol.h"

#include <QJsonDocument>
#include <QtEndian>

#include <cstring>

namespace WorkerProtocol {

namespace {

// An hour of audio fits easily; anything beyond is a broken stream.
constexpr quint32 maximumFrameBytes = 512u * 1024u * 1024u;

} // namespace

QByteArray encode(const Message& message) {
    const QByteArray header = QJsonDocument(message.header).toJson(QJsonDocument::Compact);
    const auto sampleBytes = static_cast<quint32>(message.samples.size() * sizeof(float));
    // The total leaves out its own 4 bytes: the 16-byte header {"started":true} without samples
    // gives a total of 20 and a frame of 24 bytes.
    const auto total = static_cast<quint32>(4 + header.size()) + sampleBytes;
    QByteArray frame;
    frame.resize(4 + static_cast<qsizetype>(total));
    qToLittleEndian<quint32>(total, frame.data());
    qToLittleEndian<quint32>(static_cast<quint32>(header.size()), frame.data() + 4);
    std::memcpy(frame.data() + 8, header.constData(), static_cast<size_t>(header.size()));
    if (sampleBytes > 0) {
        std::memcpy(frame.data() + 8 + header.size(), message.samples.data(), sampleBytes);
    }
    return frame;
}

QJsonObject startedNotice() {
    return {{"started", true}};
}

bool isStartedNotice(const QJsonObject& header) {
    // A missing key reads as false, so ordinary answers are not taken for notices.
    return header.value("started").toBool();
}

Take take(QByteArray& buffer, Message& message) {
    if (buffer.size() < 4) {
        return Take::incomplete;
    }
    const quint32 total = qFromLittleEndian<quint32>(buffer.constData());
    // Checked before waiting for more bytes, so an impossible length is refused at once.
    if (total < 4 || total > maximumFrameBytes) {
        return Take::corrupt;
    }
    if (static_cast<quint64>(buffer.size()) < 4ull + total) {
        return Take::incomplete;
    }
    const quint32 headerBytes = qFromLittleEndian<quint32>(buffer.constData() + 4);
    // This wraps around if headerBytes is too large; the next test rejects that case before the
    // value is used.
    const quint32 sampleBytes = total - 4 - headerBytes;
    if (headerBytes > total - 4 || sampleBytes % sizeof(float) != 0) {
        return Take::corrupt;
    }
    const auto document = QJsonDocument::fromJson(QByteArray(buffer.constData() + 8, headerBytes));
    if (!document.isObject()) {
        return Take::corrupt;
    }
    // Written only after the checks, so an incomplete or corrupt result leaves both message and
    // buffer untouched.
    message.header = document.object();
    message.samples.resize(sampleBytes / sizeof(float));
    if (sampleBytes > 0) {
        std::memcpy(message.samples.data(), buffer.constData() + 8 + headerBytes, sampleBytes);
    }
    buffer.remove(0, 4 + static_cast<qsizetype>(total));
    return Take::message;
}

} // namespace WorkerProtocol
