/*
 * Answers whether a language code is in a fixed set, which lets SpeechEngine refuse a request with
 * an error before the code reaches the engine.
 */
#include "WhisperLanguages.h"

#include <QSet>

namespace WhisperLanguages {

bool contains(const QString& code) {
    // Built once, on the first call. The lookup is exact and case-sensitive: "en" is found, "EN"
    // and "en-US" are not.
    static const QSet<QString> codes = {
        "en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt",  "tr", "pl", "ca", "nl", "ar", "sv", "it", "id",
        "hi", "fi", "vi", "he", "uk", "el", "ms", "cs", "ro",  "da", "hu", "ta", "no", "th", "ur", "hr", "bg",
        "lt", "la", "mi", "ml", "cy", "sk", "te", "fa", "lv",  "bn", "sr", "az", "sl", "kn", "et", "mk", "br",
        "eu", "is", "hy", "ne", "mn", "bs", "kk", "sq", "sw",  "gl", "mr", "pa", "si", "km", "sn", "yo", "so",
        "af", "oc", "ka", "be", "tg", "sd", "gu", "am", "yi",  "lo", "uz", "fo", "ht", "ps", "tk", "nn", "mt",
        "sa", "lb", "my", "bo", "tl", "mg", "as", "tt", "haw", "ln", "ha", "ba", "jw", "su", "yue"};
    return codes.contains(code);
}

} // namespace WhisperLanguages
