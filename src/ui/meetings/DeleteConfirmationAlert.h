#pragma once

#include <QMessageBox>

// The confirmation before meetings are deleted: "Delete Meeting" or "Delete <n>
// Meetings" with the matching question, Cancel (also Escape) and the
// destructive Delete. Neither button is the default, so Return confirms only
// through the meetings list's key handling.
class DeleteConfirmationAlert : public QMessageBox {
    Q_OBJECT
public:
    DeleteConfirmationAlert(qsizetype count, QWidget* parent = nullptr);

    static QString title(qsizetype count);
    static QString message(qsizetype count);

    QAbstractButton* deleteButton() const { return m_delete; }

private:
    QAbstractButton* m_delete;
};
