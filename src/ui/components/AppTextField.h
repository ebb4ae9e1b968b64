#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// The shared labelled text field: a title above a rounded input row with an
// optional leading symbol, and, when validation is shown, a status symbol (a
// green check or a red cross), a border in the same colour and, for an invalid
// value, the message underneath. The field validates nothing itself: its owner
// says what to show. While the entry has the keyboard focus the input row
// shows the focus ring. Every text is shown as plain text. Main thread only.
class AppTextField : public QWidget {
    Q_OBJECT
public:
    AppTextField(const QString& title, const QString& placeholder, QWidget* parent = nullptr);

    QString text() const;
    QString title() const;
    void setTitle(const QString& title);
    // Leaves the field untouched (cursor and selection) when the text is the same.
    void setText(const QString& text);
    void setSecure(bool secure);
    void setIcon(const QString& symbol);
    void setValidation(bool showValidation, bool isValid, const QString& validationMessage = {});

    bool isSecure() const;
    bool showsValidation() const { return m_showValidation; }
    bool isValid() const { return m_isValid; }
    // The colour the input row is outlined with.
    QColor borderColor() const;
    QLineEdit* lineEdit() const { return m_edit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

signals:
    // Every change of the text, typed or set.
    void textChanged(const QString& text);

private:
    void refresh();
    void fitMessage();

    QLabel* m_title;
    QWidget* m_row;
    QLabel* m_icon;
    QLineEdit* m_edit;
    QLabel* m_status;
    QWidget* m_messageRow;
    QLabel* m_messageIcon;
    QLabel* m_message;
    QString m_iconSymbol;
    bool m_showValidation = false;
    bool m_isValid = true;
};
