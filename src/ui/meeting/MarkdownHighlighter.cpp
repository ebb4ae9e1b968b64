#include "MarkdownHighlighter.h"

#include "DocumentLines.h"
#include "EditedSpans.h"
#include "platform/ThreadPool.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>
#include <utility>

MarkdownHighlighter::MarkdownHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(static_cast<QObject*>(document)), m_lines(new DocumentLines(document, this)),
      m_reading(new QFutureWatcher<Reading>(this)) {
    m_spans.resize(m_lines->lines().size());
    connect(m_lines, &DocumentLines::edited, this, &MarkdownHighlighter::edited);
    connect(m_reading, &QFutureWatcherBase::finished, this, &MarkdownHighlighter::readingDone);
    // After the lines: they take an edit in before the edited lines are painted.
    setDocument(document);
    startReading();
}

MarkdownHighlighter::~MarkdownHighlighter() {
    // The base class clears the formats with the lines still listening.
    delete m_lines;
}

void MarkdownHighlighter::settle() {
    if (isSettled())
        return;
    takeSpans(m_lines->revision(), MarkdownSpans::parse(m_lines->lines()));
}

bool MarkdownHighlighter::isSettled() const {
    return m_spansRevision == m_lines->revision();
}

MarkdownLineSpans MarkdownHighlighter::spansOfLine(int blockNumber) const {
    return m_spans.value(blockNumber);
}

void MarkdownHighlighter::edited(const LinesEdit& edit) {
    EditedSpans::apply(m_spans, edit);
    // Several edits in one turn (an undone paste, a replaced text) are read once.
    if (m_readingScheduled)
        return;
    m_readingScheduled = true;
    QMetaObject::invokeMethod(this, &MarkdownHighlighter::startReading, Qt::QueuedConnection);
}

void MarkdownHighlighter::startReading() {
    m_readingScheduled = false;
    if (m_readingRunning || m_readRevision == m_lines->revision())
        return;
    m_readingRunning = true;
    auto promise = std::make_shared<QPromise<Reading>>();
    m_reading->setFuture(promise->future());
    promise->start();
    ThreadPool::runUtility([promise, lines = m_lines->lines(), revision = m_lines->revision()] {
        promise->addResult(Reading{revision, MarkdownSpans::parse(lines), DocumentLines::plainText(lines)});
        promise->finish();
    });
}

void MarkdownHighlighter::readingDone() {
    m_readingRunning = false;
    const Reading reading = m_reading->result();
    // A reading of a text edited since is of no use: the latest text is read instead.
    if (reading.revision == m_lines->revision()) {
        m_readRevision = reading.revision;
        if (!isSettled())
            takeSpans(reading.revision, reading.spans);
        emit textRead(reading.text);
    }
    startReading();
}

void MarkdownHighlighter::takeSpans(quint64 revision, const QList<MarkdownLineSpans>& spans) {
    const QList<MarkdownLineSpans> before = std::exchange(m_spans, spans);
    m_spansRevision = revision;
    QTextBlock block = document()->begin();
    int blockNumber = 0;
    for (int line = 0; line < m_spans.size(); ++line) {
        if (line < before.size() && before.at(line) == m_spans.at(line))
            continue;
        // Far ahead the block is looked up; near, walked to.
        if (line - blockNumber > 32) {
            block = document()->findBlockByNumber(line);
            blockNumber = line;
        }
        for (; blockNumber < line && block.isValid(); ++blockNumber)
            block = block.next();
        if (!block.isValid())
            return;
        rehighlightBlock(block);
    }
}

void MarkdownHighlighter::highlightBlock(const QString& text) {
    const auto length = int(text.size());
    for (const auto& span : spansOfLine(currentBlock().blockNumber())) {
        const QTextCharFormat style = m_theme.format(span.element);
        if (style.properties().isEmpty())
            continue;
        // Spans guessed for an edited line may reach past its end until the next reading.
        const int start = std::min(span.start, length);
        const int end = std::min(span.start + span.length, length);
        // Inner elements are merged over outer ones: emphasis in a heading keeps the heading's size.
        for (int position = start; position < end;) {
            const QTextCharFormat current = format(position);
            int runEnd = position + 1;
            while (runEnd < end && format(runEnd) == current)
                ++runEnd;
            QTextCharFormat merged = current;
            merged.merge(style);
            setFormat(position, runEnd - position, merged);
            position = runEnd;
        }
    }
}
