/*
 * Strips Whisper's special tokens and time marks from a transcription and rebuilds it as
 * sentences. The steps of cleanTranscriptionText depend on their order: the frame is unwrapped
 * while its tokens are still there, leftover tokens become spaces, timestamps become "[mm:ss]"
 * marks that are then removed, and only then are sentences compared. White space is collapsed
 * last, after the earlier steps have left their gaps.
 */
#include "TranscriptionTextCleaner.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cmath>
#include <limits>

namespace TranscriptionTextCleaner {

namespace {

// "<|125.7|>" becomes "[02:05]"; a number that cannot be read, or is too large
// for a count of seconds, becomes nothing.
QString timeMark(const QString& seconds) {
    bool ok = false;
    const double value = seconds.toDouble(&ok);
    // The limit as a double rounds up to 2^63, one past the largest qint64, so ">=" is needed to
    // keep the conversion below within range.
    if (!ok || !std::isfinite(value) || std::fabs(value) >= double(std::numeric_limits<qint64>::max()))
        return {};
    const qint64 whole = qint64(std::trunc(value));
    return QStringLiteral("[%1:%2]")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString replaceTimestamps(QString text) {
    // Only a number with a decimal point matches: "<|2.50|>" does, "<|2|>" does not.
    static const QRegularExpression timestamp(QStringLiteral(R"(<\|(\d+\.\d+)\|>)"));
    QList<QRegularExpressionMatch> matches;
    for (auto it = timestamp.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    // Last to first, so earlier positions stay valid.
    for (auto it = matches.crbegin(); it != matches.crend(); ++it)
        text.replace(it->capturedStart(), it->capturedLength(), timeMark(it->captured(1)));
    return text;
}

} // namespace

QString cleanTranscriptionText(const QString& text) {
    if (!text.contains(QLatin1String("<|")))
        return text;
    // Unwraps a text framed as English transcription. The lazy group stops before an optional
    // closing timestamp and end token, so "<|startoftranscript|><|en|><|transcribe|><|0.00|> Hello
    // there.<|2.50|><|endoftext|>" yields "Hello there.". Anything ahead of the frame is dropped,
    // and the dot option lets the speech run over several lines.
    static const QRegularExpression framed(
        QStringLiteral(
            R"(<\|startoftranscript\|><\|en\|><\|transcribe\|>(?:<\|\d+\.\d+\|>)?\s*(.*?)(?:<\|\d+\.\d+\|>)?(?:<\|endoftext\|>)?$)"),
        QRegularExpression::DotMatchesEverythingOption);
    QString cleaned = text;
    if (const auto match = framed.match(cleaned); match.hasMatch())
        cleaned = match.captured(1);
    // Tokens outside a full frame are replaced by a space, not by nothing, so the words on either
    // side stay apart.
    for (const auto token : {"<|startoftranscript|>", "<|en|>", "<|transcribe|>", "<|endoftext|>"})
        cleaned.replace(QLatin1String(token), QLatin1String(" "));
    cleaned = replaceTimestamps(cleaned);
    static const QRegularExpression inaudible(QStringLiteral(R"(\[ Inaudible \])"));
    cleaned.replace(inaudible, QStringLiteral("[inaudible]"));
    // Removes the marks just made from timestamps as well as any of that shape already in the
    // text, together with the white space after them. Minutes of three digits, as in "[100:00]",
    // do not match.
    static const QRegularExpression shortTime(QStringLiteral(R"(\[[0-9]{1,2}:[0-9]{2}\]\s*)"));
    cleaned.remove(shortTime);
    cleaned = removeRepeatedSentences(cleaned).trimmed();
    static const QRegularExpression whiteSpace(QStringLiteral(R"(\s+)"));
    cleaned.replace(whiteSpace, QStringLiteral(" "));
    return cleaned;
}

// The first occurrence wins and keeps its own capitals, while the comparison ignores case. "Hello
// there. HELLO THERE! Ok. Goodbye?" gives "Hello there. Goodbye.": the second sentence is a
// repeat, "Ok" is under 4 characters, and the splitting has turned the question mark into a full
// stop.
QString removeRepeatedSentences(const QString& text) {
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?]"));
    QSet<QString> seen;
    QStringList kept;
    for (const QString& piece : text.split(sentenceEnd)) {
        const QString sentence = piece.trimmed();
        if (sentence.isEmpty())
            continue;
        const QString key = sentence.toLower().trimmed();
        if (seen.contains(key) || key.size() < 4)
            continue;
        seen.insert(key);
        kept.append(sentence);
    }
    return kept.join(QLatin1String(". ")) + QLatin1Char('.');
}

} // namespace TranscriptionTextCleaner
