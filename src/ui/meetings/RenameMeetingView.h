#pragma once

#include "store/Note.h"

#include <QDialog>

#include <functional>

class AppButton;
class QLineEdit;

// The rename sheet for one meeting: "Rename Meeting", the title field and
// Cancel and Save. The field starts with the stored title, or "Meeting" when
// that is blank; Save (disabled while the trimmed text is empty), or Return in
// the field, hands the trimmed title to `onSave` once and closes.
// The field takes focus 0.5 s after the sheet opens, and its text is selected
// 0.1 s later.
class RenameMeetingView : public QDialog {
    Q_OBJECT
public:
    RenameMeetingView(const Note& meeting, std::function<void(const QString&)> onSave, QWidget* parent = nullptr);

    QString newTitle() const;
    void setNewTitle(const QString& title);
    void save();
    void cancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSaveAvailability(const QString& text);
    void prepareFocus();
    void focusTextField();
    static void selectAllText();
    void restyle();

    Note m_meeting;
    std::function<void(const QString&)> m_onSave;
    QLineEdit* m_field;
    AppButton* m_save;
    bool m_isViewReady = false;
};
