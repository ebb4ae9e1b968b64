#pragma once

#include <QWidget>

class QLineEdit;
class QStackedLayout;
class TitleText;

// The meeting screen's title: large bold text (untitledMeetingTitle when
// empty), at most two lines of any title with the whole of it in the tooltip,
// that turns into a field on a click. Return and the loss of focus
// commit the edit; the text typed is reported as it changes.
class MeetingTitleField : public QWidget {
    Q_OBJECT
public:
    explicit MeetingTitleField(QWidget* parent = nullptr);

    bool isEditing() const;
    // The shown title; the field keeps its text while it is being edited.
    void setTitle(const QString& title);
    // Shows the field with the keyboard focus.
    void startEditing();
    // Ends editing as the loss of focus does.
    void endEditing();
    QLineEdit& field() const { return *m_field; }
    TitleText& label() const { return *m_label; }
    void restyle();

signals:
    void editingStarted();
    void titleEdited(const QString& title);
    void editingCommitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStackedLayout* m_stack;
    TitleText* m_label;
    QLineEdit* m_field;
};
