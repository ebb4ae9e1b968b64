#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

// Messages that stay until the user dismisses them, across the top of the
// window's content: why the notes store can't take meetings, why a recording
// stopped, that settings were reset. Each message is a row of plain text with
// a close button, on a panel tinted with the warning colour; the banner takes
// no room while it holds none. Presenting a text already shown does not show
// it twice. Each new message is told to a screen reader as it appears. Main
// thread only.
class NoticeBanner : public QWidget {
    Q_OBJECT
public:
    explicit NoticeBanner(QWidget* parent = nullptr);

    void present(const QString& message);
    void dismiss(const QString& message);
    // Shows exactly `messages`, for a banner that mirrors published state: those
    // it drops are not reported as dismissed, since the user did not close them.
    void setMessages(const QStringList& messages);
    QStringList messages() const { return m_messages; }

signals:
    void dismissed(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // A window's dock area asks no height for a width: the banner asks for the
    // height its wrapped texts need at the present width.
    void fitHeight();

    QStringList m_messages;
    QVBoxLayout* m_rows;
};
