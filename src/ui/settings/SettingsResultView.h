#pragma once

#include <QWidget>

class QLabel;

// The one-line outcome of a settings test or check: a check mark in green or a
// cross in red, then the message. The message may come from a server, so it is
// shown as plain text on one line, elided (or wrapped, when asked), with the
// whole text in a tooltip that is not interpreted either.
class SettingsResultView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsResultView(QWidget* parent = nullptr);

    void setResult(bool isSuccess, const QString& message);
    // The whole message on as many lines as the width takes, for one that
    // says what to do; still one paragraph.
    void setWrapped();
    bool isSuccess() const { return m_isSuccess; }
    QString message() const { return m_message; }
    // What the line shows now (the message, elided to the width unless wrapped).
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    void elide();

    QLabel* m_symbol;
    QLabel* m_text;
    bool m_isSuccess = false;
    QString m_message;
    bool m_wrapped = false;
};

// The text as a tooltip that shows it literally: escaped, wrapped by the tooltip.
QString plainToolTip(const QString& text);
