/*
 * Provides the single shared entry that stands for all applications, built on first use with a
 * fixed id and no bundle details.
 */
#include "AudioSource.h"

const AudioSource& AudioSource::allApplications() {
    static const AudioSource source{QStringLiteral("system-audio"),
                                    QStringLiteral("All Applications"),
                                    AudioSourceType::process,
                                    std::nullopt,
                                    0,
                                    true,
                                    std::nullopt};
    return source;
}
