#pragma once

#include <QObject>
#include <QStringList>

class QTextDocument;

// Where an edit of the document lies, in lines: the lines firstLine to
// firstLine + oldCount - 1 became the lines firstLine to firstLine + newCount - 1.
// The text before startColumn of the first line and the text from oldEndColumn
// of the old last line (newEndColumn of the new one) on are unchanged.
struct LinesEdit {
    int firstLine = 0;
    int oldCount = 0;
    int newCount = 0;
    int startColumn = 0;
    int oldEndColumn = 0;
    int newEndColumn = 0;
};

// The lines of a document's text, kept in step with its edits at the cost of
// the edited lines only, so that a snapshot of the whole text is a shared list
// rather than a copy. Each edit of the text (not of its formats) counts one
// revision up.
//
// Main thread only; a snapshot may be read on any thread.
class DocumentLines : public QObject {
    Q_OBJECT
public:
    // Follows `document`'s edits from now on; connect it before anything that
    // reads the lines when the document changes.
    explicit DocumentLines(QTextDocument* document, QObject* parent = nullptr);

    const QStringList& lines() const { return m_lines; }
    quint64 revision() const { return m_revision; }

    // The document's plain text, as QTextDocument::toPlainText() gives it.
    static QString plainText(const QStringList& lines);

signals:
    // After the lines took the edit in; the revision has counted up.
    void edited(const LinesEdit& edit);

private:
    void documentChanged(int position, int removed, int added);
    void readAll();

    QTextDocument* m_document;
    QStringList m_lines;
    int m_documentRevision = 0;
    // From 1, so that no reading counts as one of the text it starts with.
    quint64 m_revision = 1;
};
